#property strict
#include <Trade\Trade.mqh>
#define LEVEL 30 // bars
#define SQR(x) ((x)*(x))
#define PAIR 1, 2
#ifdef __MQL5__
int five = LEVEL;
#else
int four;
#endif
#if defined(A) && defined(B)
int undecided;
#elif 1
int chosen;
#endif
#if !defined(FLAG)
/* open
#define HIDDEN 1
*/
#endif
#undef LEVEL
