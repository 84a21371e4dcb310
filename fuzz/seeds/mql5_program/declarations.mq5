input group "Risk"
input int Period = 14;
sinput double Lots = 0.1;
enum Mode : int { A, B = 5, C, };
typedef int (*Fn)(int);
template<typename T> T Max(T a, T b) { return a > b ? a : b; }
class CBase;
class C : public CBase {
 public:
  int n; double w[4];
  C() : n(0) { n = 1; }
  ~C() { }
  virtual void V() = 0;
  int operator+(int x);
} c;
C::C(int k) { n = k; }
void C::Run(const int &a[], double b = 2.5) const { }
struct S { int a; string s; };
S values[2] = {{1, "a"}, {2, "b"}};
