//+------------------------------------------------------------------+
//|                                          session_breakout.mq5    |
//|  Buys the break of the morning range: the high and low between   |
//|  two hours of the day, a stop under the range, a target above,   |
//|  one entry a day and an exit at the end of the session.          |
//+------------------------------------------------------------------+
#property copyright "VELMAR test programs"
#property version   "0.9"

#include <Trade/Trade.mqh>

#import "kernel32.dll"
   int  GetTickCount();
   void Sleep(int milliseconds);
#import

#define RANGE_OBJECT   "session_range"
#define MINUTES(h, m)  ((h) * 60 + (m))

input int      RangeStartHour  = 7;
input int      RangeEndHour    = 9;
input int      CloseHour       = 21;
input double   BufferPoints    = 20;
input double   TargetFactor    = 1.5;     // target = range height × factor
input double   RiskLots        = 0.05;
input bool     DrawRange       = true;
input color    RangeColor      = C'30,144,255';
input datetime FirstTradingDay = D'2024.01.02 00:00';

struct SessionRange
  {
   double   high;
   double   low;
   datetime day;
   bool     ready;
   bool     traded;
  };

SessionRange range = {0.0, 0.0, 0, false, false};
CTrade       trade;
MqlRates     rates[];
int          minuteOfDay[] = {0, 0};
string       weekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

int OnInit()
  {
   if(RangeStartHour >= RangeEndHour || RangeEndHour >= CloseHour)
      return(INIT_PARAMETERS_INCORRECT);
   ArraySetAsSeries(rates, true);
   minuteOfDay[0] = MINUTES(RangeStartHour, 0);
   minuteOfDay[1] = MINUTES(RangeEndHour, 0);
   trade.SetExpertMagicNumber(880011);
   EventSetTimer(60);
   return(INIT_SUCCEEDED);
  }

void OnDeinit(const int reason)
  {
   EventKillTimer();
   ObjectDelete(0, RANGE_OBJECT);
  }

//+------------------------------------------------------------------+
//| Day start at midnight of the server                              |
//+------------------------------------------------------------------+
datetime DayStart(const datetime t)
  {
   MqlDateTime parts;
   TimeToStruct(t, parts);
   parts.hour = 0;
   parts.min  = 0;
   parts.sec  = 0;
   return(StructToTime(parts));
  }

//+------------------------------------------------------------------+
//| Builds the range from the M5 bars of the morning                 |
//+------------------------------------------------------------------+
bool BuildRange(const datetime now)
  {
   datetime day  = DayStart(now);
   datetime from = day + RangeStartHour * 3600;
   datetime to   = day + RangeEndHour * 3600;
   int copied = CopyRates(_Symbol, PERIOD_M5, from, to, rates);
   if(copied <= 0)
      return(false);

   double high = rates[0].high;
   double low  = rates[0].low;
   for(int i = 1; i < copied; i++)
     {
      high = MathMax(high, rates[i].high);
      low  = MathMin(low, rates[i].low);
     }
   range.high  = high;
   range.low   = low;
   range.day   = day;
   range.ready = true;
   range.traded = false;

   if(DrawRange)
     {
      ObjectCreate(0, RANGE_OBJECT, OBJ_RECTANGLE, 0, from, high, to, low);
      ObjectSetInteger(0, RANGE_OBJECT, OBJPROP_COLOR, RangeColor);
      ObjectSetInteger(0, RANGE_OBJECT, OBJPROP_BACK, true);
     }
   return(true);
  }

int MinuteOfDay(const datetime t)
  {
   MqlDateTime parts;
   TimeToStruct(t, parts);
   return parts.hour * 60 + parts.min;
  }

bool HavePosition()
  {
   return(PositionSelect(_Symbol) && PositionGetInteger(POSITION_MAGIC) == 880011);
  }

void EnterOnBreak()
  {
   double point = _Point;
   double ask   = SymbolInfoDouble(_Symbol, SYMBOL_ASK);
   double trigger = range.high + BufferPoints * point;
   if(ask < trigger)
      return;

   double height = range.high - range.low;
   double sl = NormalizeDouble(range.low - BufferPoints * point, _Digits);
   double tp = NormalizeDouble(ask + height * TargetFactor, _Digits);
   if(trade.Buy(RiskLots, _Symbol, ask, sl, tp, "range break"))
      range.traded = true;
  }

void CloseAtSessionEnd(const datetime now)
  {
   MqlDateTime parts;
   TimeToStruct(now, parts);
   if(parts.hour < CloseHour)
      return;
   if(HavePosition())
      trade.PositionClose(_Symbol);
  }

void OnTick()
  {
   datetime now = TimeCurrent();
   if(now < FirstTradingDay)
      return;

   MqlDateTime parts;
   TimeToStruct(now, parts);
   if(parts.day_of_week == 0 || parts.day_of_week == 6)
      return;

   if(range.day != DayStart(now))
      range.ready = false;

   int minute = MinuteOfDay(now);
   if(!range.ready && minute >= minuteOfDay[1])
      BuildRange(now);

   CloseAtSessionEnd(now);
   if(!range.ready || range.traded || HavePosition())
      return;
   if(parts.hour >= CloseHour)
      return;
   EnterOnBreak();
  }

//+------------------------------------------------------------------+
//| A line per closed trade in a CSV file of the terminal's folder   |
//+------------------------------------------------------------------+
input string JournalFile = "session_breakout.csv";

void WriteJournal(const ulong deal)
  {
   if(!HistoryDealSelect(deal))
      return;
   int handle = FileOpen(JournalFile, FILE_WRITE | FILE_READ | FILE_CSV | FILE_ANSI, ',');
   if(handle == INVALID_HANDLE)
     {
      PrintFormat("cannot open %s: %d", JournalFile, GetLastError());
      return;
     }
   FileSeek(handle, 0, SEEK_END);
   datetime when   = (datetime)HistoryDealGetInteger(deal, DEAL_TIME);
   double   price  = HistoryDealGetDouble(deal, DEAL_PRICE);
   double   profit = HistoryDealGetDouble(deal, DEAL_PROFIT);
   FileWrite(handle, TimeToString(when, TIME_DATE | TIME_MINUTES), DoubleToString(price, _Digits),
             DoubleToString(profit, 2), range.high, range.low);
   FileClose(handle);
  }

void OnTradeTransaction(const MqlTradeTransaction &trans, const MqlTradeRequest &request,
                        const MqlTradeResult &result)
  {
   if(trans.type == TRADE_TRANSACTION_DEAL_ADD && trans.deal != 0)
      WriteJournal(trans.deal);
  }

//+------------------------------------------------------------------+
//| The average range of the last days, to skip days that are quiet |
//+------------------------------------------------------------------+
double AverageDailyRange(const int days)
  {
   MqlRates daily[];
   ArraySetAsSeries(daily, true);
   if(CopyRates(_Symbol, PERIOD_D1, 1, days, daily) != days)
      return(0.0);
   double sum = 0.0;
   for(int i = 0; i < days; ++i)
      sum += daily[i].high - daily[i].low;
   return(sum / days);
  }

void OnTimer()
  {
   MqlDateTime parts;
   TimeToStruct(TimeCurrent(), parts);
   string label = StringFormat("%s %02d:%02d range %.5f - %.5f", weekdays[parts.day_of_week], parts.hour,
                               parts.min, range.low, range.high);
   Comment(label);
  }
//+------------------------------------------------------------------+
