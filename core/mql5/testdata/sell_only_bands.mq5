// Sells when the close leaves the upper Bollinger band; never buys.
#include <Trade\Trade.mqh>

CTrade trade;
int bands;

int OnInit()
  {
   bands = iBands(_Symbol, PERIOD_CURRENT, 20, 0, 2.0, PRICE_CLOSE);
   return(bands == INVALID_HANDLE ? INIT_FAILED : INIT_SUCCEEDED);
  }

void OnTick()
  {
   double upper[];
   ArraySetAsSeries(upper, true);
   if(CopyBuffer(bands, 1, 0, 2, upper) < 2)
      return;
   if(iClose(_Symbol, PERIOD_CURRENT, 1) > upper[1] && !PositionSelect(_Symbol))
      trade.Sell(0.1, _Symbol);
  }
