//+------------------------------------------------------------------+
//|                                              ma_cross_trade.mq5  |
//|  Moving-average crossover with fixed stops, targets in points    |
//|  and a limit on the entries of one day.                          |
//|  Größe der Position in Lots — Abstände in Punkten (€, ¥, £).     |
//+------------------------------------------------------------------+
#property copyright "VELMAR test programs"
#property link      "https://example.invalid/ea"
#property version   "1.20"
#property description "Buys when the fast average crosses above the slow one."

#include <Trade\Trade.mqh>
#include <Trade\PositionInfo.mqh>

#define EXPERT_MAGIC   20240611
#define MAX_SPREAD     30          // points
#define LOG_PREFIX     "[ma-cross] "

//--- how the entry is confirmed
enum ENUM_CONFIRM
  {
   CONFIRM_NONE  = 0,   // enter on the cross itself
   CONFIRM_CLOSE = 1,   // the close must stay beyond the slow average
   CONFIRM_RSI   = 2    // the RSI must agree
  };

input group "Averages"
input int                FastPeriod   = 12;            // fast period
input int                SlowPeriod   = 26;            // slow period
input ENUM_MA_METHOD     MaMethod     = MODE_EMA;      // method
input ENUM_APPLIED_PRICE MaPrice      = PRICE_CLOSE;   // price
input ENUM_TIMEFRAMES    SignalFrame  = PERIOD_H1;     // timeframe of the signal

input group "Risk"
input double             Lots         = 0.10;          // volume
input int                StopPoints   = 350;           // stop loss, points
input int                TargetPoints = 700;           // take profit, points
input int                MaxPerDay    = 2;             // entries per day
input ENUM_CONFIRM       Confirm      = CONFIRM_CLOSE;
input int                RsiPeriod    = 14;
input double             RsiFloor     = 50.0;
sinput string            TradeComment = "ma cross";

CTrade         trade;
CPositionInfo  position;

int      fastHandle = INVALID_HANDLE;
int      slowHandle = INVALID_HANDLE;
int      rsiHandle  = INVALID_HANDLE;
double   fastBuffer[], slowBuffer[], rsiBuffer[];
datetime lastBarTime = 0;
int      entriesToday = 0;
int      currentDay = -1;

//+------------------------------------------------------------------+
//| Expert initialization                                            |
//+------------------------------------------------------------------+
int OnInit()
  {
   if(FastPeriod >= SlowPeriod)
     {
      Print(LOG_PREFIX, "the fast period must be shorter than the slow one");
      return(INIT_PARAMETERS_INCORRECT);
     }

   fastHandle = iMA(_Symbol, SignalFrame, FastPeriod, 0, MaMethod, MaPrice);
   slowHandle = iMA(_Symbol, SignalFrame, SlowPeriod, 0, MaMethod, MaPrice);
   if(Confirm == CONFIRM_RSI)
      rsiHandle = iRSI(_Symbol, SignalFrame, RsiPeriod, PRICE_CLOSE);

   if(fastHandle == INVALID_HANDLE || slowHandle == INVALID_HANDLE)
     {
      PrintFormat("%scould not create the averages, error %d", LOG_PREFIX, GetLastError());
      return(INIT_FAILED);
     }

   ArraySetAsSeries(fastBuffer, true);
   ArraySetAsSeries(slowBuffer, true);
   ArraySetAsSeries(rsiBuffer, true);

   trade.SetExpertMagicNumber(EXPERT_MAGIC);
   trade.SetDeviationInPoints(10);
   trade.SetTypeFilling(ORDER_FILLING_FOK);
   return(INIT_SUCCEEDED);
  }

//+------------------------------------------------------------------+
//| Expert deinitialization                                          |
//+------------------------------------------------------------------+
void OnDeinit(const int reason)
  {
   if(fastHandle != INVALID_HANDLE) IndicatorRelease(fastHandle);
   if(slowHandle != INVALID_HANDLE) IndicatorRelease(slowHandle);
   if(rsiHandle != INVALID_HANDLE)  IndicatorRelease(rsiHandle);
   Comment("");
  }

//+------------------------------------------------------------------+
//| A new bar of the signal timeframe has opened                     |
//+------------------------------------------------------------------+
bool IsNewBar()
  {
   datetime barTime = iTime(_Symbol, SignalFrame, 0);
   if(barTime == 0 || barTime == lastBarTime)
      return(false);
   lastBarTime = barTime;
   return(true);
  }

//+------------------------------------------------------------------+
//| Counts the entries of the current day (server time)              |
//+------------------------------------------------------------------+
void RollDay()
  {
   MqlDateTime now;
   TimeToStruct(TimeCurrent(), now);
   if(now.day_of_year != currentDay)
     {
      currentDay   = now.day_of_year;
      entriesToday = 0;
     }
  }

bool HasOpenPosition()
  {
   for(int i = PositionsTotal() - 1; i >= 0; i--)
     {
      if(!position.SelectByIndex(i))
         continue;
      if(position.Symbol() == _Symbol && position.Magic() == EXPERT_MAGIC)
         return(true);
     }
   return(false);
  }

bool SpreadIsFine()
  {
   long spread = SymbolInfoInteger(_Symbol, SYMBOL_SPREAD);
   return(spread <= MAX_SPREAD);
  }

//+------------------------------------------------------------------+
//| Reads the last closed values of both averages                    |
//+------------------------------------------------------------------+
bool ReadAverages()
  {
   if(CopyBuffer(fastHandle, 0, 0, 3, fastBuffer) < 3) return(false);
   if(CopyBuffer(slowHandle, 0, 0, 3, slowBuffer) < 3) return(false);
   if(Confirm == CONFIRM_RSI && CopyBuffer(rsiHandle, 0, 0, 3, rsiBuffer) < 3)
      return(false);
   return(true);
  }

bool CrossedUp()
  {
   // index 1 is the last closed bar, index 2 the one before it
   return(fastBuffer[2] <= slowBuffer[2] && fastBuffer[1] > slowBuffer[1]);
  }

bool CrossedDown()
  {
   return(fastBuffer[2] >= slowBuffer[2] && fastBuffer[1] < slowBuffer[1]);
  }

bool Confirmed()
  {
   switch(Confirm)
     {
      case CONFIRM_NONE:
         return(true);
      case CONFIRM_CLOSE:
        {
         double close1 = iClose(_Symbol, SignalFrame, 1);
         return(close1 > slowBuffer[1]);
        }
      case CONFIRM_RSI:
         return(rsiBuffer[1] > RsiFloor);
      default:
         break;
     }
   return(false);
  }

//+------------------------------------------------------------------+
//| Opens a long position with its stop and target                   |
//+------------------------------------------------------------------+
void OpenLong()
  {
   double ask   = SymbolInfoDouble(_Symbol, SYMBOL_ASK);
   double point = SymbolInfoDouble(_Symbol, SYMBOL_POINT);
   int    digits = (int)SymbolInfoInteger(_Symbol, SYMBOL_DIGITS);
   double sl    = NormalizeDouble(ask - StopPoints * point, digits);
   double tp    = NormalizeDouble(ask + TargetPoints * point, digits);

   if(!trade.Buy(Lots, _Symbol, ask, sl, tp, TradeComment))
     {
      PrintFormat("%sbuy failed: %d %s", LOG_PREFIX, trade.ResultRetcode(), trade.ResultRetcodeDescription());
      return;
     }
   entriesToday++;
  }

void CloseLongs()
  {
   for(int i = PositionsTotal() - 1; i >= 0; --i)
     {
      if(!position.SelectByIndex(i)) continue;
      if(position.Symbol() != _Symbol || position.Magic() != EXPERT_MAGIC) continue;
      if(position.PositionType() == POSITION_TYPE_BUY)
         trade.PositionClose(position.Ticket());
     }
  }

//+------------------------------------------------------------------+
//| Expert tick                                                      |
//+------------------------------------------------------------------+
void OnTick()
  {
   RollDay();
   if(!IsNewBar())
      return;
   if(!ReadAverages())
      return;

   if(CrossedDown())
      CloseLongs();

   if(HasOpenPosition() || entriesToday >= MaxPerDay)
      return;
   if(!SpreadIsFine())
      return;

   if(CrossedUp() && Confirmed())
      OpenLong();

   Comment(StringFormat("fast %.5f  slow %.5f  entries today %d/%d",
                        fastBuffer[1], slowBuffer[1], entriesToday, MaxPerDay));
  }

//+------------------------------------------------------------------+
//| Trade events: log the deals of this expert                       |
//+------------------------------------------------------------------+
void OnTradeTransaction(const MqlTradeTransaction &trans,
                        const MqlTradeRequest &request,
                        const MqlTradeResult &result)
  {
   if(trans.type != TRADE_TRANSACTION_DEAL_ADD)
      return;
   if(!HistoryDealSelect(trans.deal))
      return;
   if(HistoryDealGetInteger(trans.deal, DEAL_MAGIC) != EXPERT_MAGIC)
      return;
   double profit = HistoryDealGetDouble(trans.deal, DEAL_PROFIT);
   PrintFormat("%sdeal %I64u profit %.2f", LOG_PREFIX, trans.deal, profit);
  }
//+------------------------------------------------------------------+
