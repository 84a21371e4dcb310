//+------------------------------------------------------------------+
//|                                    pullback_state_machine.mq5    |
//|  Waits for a trend signal, arms itself, remembers the level of   |
//|  the signal candle and buys the first pullback to it; at most a  |
//|  few entries a day, counted on the server's clock. A timer keeps |
//|  the panel up to date and chart clicks are counted.              |
//+------------------------------------------------------------------+
#property copyright "VELMAR test programs"
#property version   "1.20"

#include <Trade/Trade.mqh>

input int    FastPeriod     = 10;
input int    SlowPeriod     = 30;
input double PullbackPoints = 50;
input double Lots           = 0.10;
input int    StopPoints     = 200;
input int    TargetPoints   = 400;
input int    MaxTradesDay   = 2;

struct PanelState
  {
   int    clicks;
   double shownEquity;
  };

CTrade     trade;
int        fastHandle = INVALID_HANDLE;
int        slowHandle = INVALID_HANDLE;
double     fastMa[];
double     slowMa[];

bool       armed        = false;   // a cross was seen and no entry followed yet
double     signalLevel  = 0.0;     // close of the candle that armed the expert
double     lastClose    = 0.0;
int        tradesToday  = 0;
int        currentDay   = -1;
long       ticksSeen    = 0;
datetime   lastEntry    = 0;
double     startBalance = 0.0;
double     zone[2];
PanelState panel;

//+------------------------------------------------------------------+
int OnInit()
  {
   fastHandle = iMA(_Symbol, PERIOD_CURRENT, FastPeriod, 0, MODE_EMA, PRICE_CLOSE);
   slowHandle = iMA(_Symbol, PERIOD_CURRENT, SlowPeriod, 0, MODE_EMA, PRICE_CLOSE);
   if(fastHandle == INVALID_HANDLE || slowHandle == INVALID_HANDLE)
      return(INIT_FAILED);
   ArraySetAsSeries(fastMa, true);
   ArraySetAsSeries(slowMa, true);
   startBalance = AccountInfoDouble(ACCOUNT_BALANCE);
   EventSetTimer(30);
   return(INIT_SUCCEEDED);
  }

void OnDeinit(const int reason)
  {
   EventKillTimer();
   Comment("");
  }

//+------------------------------------------------------------------+
//| A new day on the server clock starts the count again             |
//+------------------------------------------------------------------+
void NewDay()
  {
   MqlDateTime now;
   TimeToStruct(TimeCurrent(), now);
   if(now.day != currentDay)
     {
      currentDay = now.day;
      tradesToday = 0;
     }
  }

bool ReadAverages()
  {
   if(CopyBuffer(fastHandle, 0, 0, 3, fastMa) < 3)
      return(false);
   if(CopyBuffer(slowHandle, 0, 0, 3, slowMa) < 3)
      return(false);
   return(true);
  }

//+------------------------------------------------------------------+
void OnTick()
  {
   ticksSeen++;
   NewDay();
   if(!ReadAverages())
      return;

   double close1 = iClose(_Symbol, PERIOD_CURRENT, 1);
   lastClose = close1;
   zone[0] = iLow(_Symbol, PERIOD_CURRENT, 1);
   zone[1] = iHigh(_Symbol, PERIOD_CURRENT, 1);

   bool crossUp   = fastMa[1] > slowMa[1] && fastMa[2] <= slowMa[2];
   bool crossDown = fastMa[1] < slowMa[1] && fastMa[2] >= slowMa[2];
   if(crossUp)
     {
      armed = true;
      signalLevel = close1;
     }
   else if(crossDown)
      armed = false;

   if(!armed || tradesToday >= MaxTradesDay)
      return;
   if(close1 > signalLevel - PullbackPoints * _Point)
      return;

   double ask = SymbolInfoDouble(_Symbol, SYMBOL_ASK);
   double sl  = ask - StopPoints * _Point;
   double tp  = ask + TargetPoints * _Point;
   if(trade.Buy(Lots, _Symbol, ask, sl, tp, "pullback"))
     {
      tradesToday++;
      lastEntry = TimeCurrent();
     }
  }

//+------------------------------------------------------------------+
void OnTimer()
  {
   panel.shownEquity = AccountInfoDouble(ACCOUNT_EQUITY);
   Comment(StringFormat("armed %d, trades today %d of %d, equity %.2f (from %.2f)",
                        armed, tradesToday, MaxTradesDay, panel.shownEquity, startBalance));
  }

void OnChartEvent(const int id, const long &lparam, const double &dparam, const string &sparam)
  {
   if(id == CHARTEVENT_CLICK)
      panel.clicks++;
  }
//+------------------------------------------------------------------+
