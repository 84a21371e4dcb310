//+------------------------------------------------------------------+
//|                                              sma_cross_risk.mq5  |
//|  Simple-average crossover: stop under the last closed low, the   |
//|  target twice the risk away, at most two entries a day.          |
//+------------------------------------------------------------------+
#property copyright "VELMAR test programs"
#property version   "1.00"

#include <Trade\Trade.mqh>

input int    FastPeriod   = 10;
input int    SlowPeriod   = 30;
input double RewardRisk   = 2.0;
input int    MaxTradesDay = 2;
input double Lots         = 0.1;

CTrade trade;
int    fastHandle;
int    slowHandle;
double fast[], slow[];
int    tradesToday = 0;
int    currentDay  = -1;

int OnInit()
  {
   fastHandle = iMA(_Symbol, PERIOD_CURRENT, FastPeriod, 0, MODE_SMA, PRICE_CLOSE);
   slowHandle = iMA(_Symbol, PERIOD_CURRENT, SlowPeriod, 0, MODE_SMA, PRICE_CLOSE);
   if(fastHandle == INVALID_HANDLE || slowHandle == INVALID_HANDLE)
      return(INIT_FAILED);
   ArraySetAsSeries(fast, true);
   ArraySetAsSeries(slow, true);
   return(INIT_SUCCEEDED);
  }

void NewDay()
  {
   MqlDateTime now;
   TimeToStruct(TimeCurrent(), now);
   if(now.day != currentDay)
     {
      currentDay  = now.day;
      tradesToday = 0;
     }
  }

void OnTick()
  {
   NewDay();
   if(CopyBuffer(fastHandle, 0, 0, 3, fast) < 3) return;
   if(CopyBuffer(slowHandle, 0, 0, 3, slow) < 3) return;

   bool crossUp   = fast[1] > slow[1] && fast[2] <= slow[2];
   bool crossDown = fast[1] < slow[1] && fast[2] >= slow[2];

   if(crossDown && PositionSelect(_Symbol))
      trade.PositionClose(_Symbol);

   if(!crossUp || tradesToday >= MaxTradesDay)
      return;

   double ask = SymbolInfoDouble(_Symbol, SYMBOL_ASK);
   double sl  = iLow(_Symbol, PERIOD_CURRENT, 1);
   double tp  = ask + RewardRisk * (ask - sl);
   if(trade.Buy(Lots, _Symbol, ask, sl, tp))
      tradesToday++;
  }
