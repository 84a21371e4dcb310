//+------------------------------------------------------------------+
//|                                            request_orders.mq5    |
//|  A channel breakout traded with trade requests: it buys above    |
//|  the channel, sells below it and closes a buy by its ticket.     |
//+------------------------------------------------------------------+
#property copyright "VELMAR test programs"
#property version   "1.00"

input int    ChannelBars   = 20;       // candles of the channel
input int    AtrPeriod     = 14;
input double AtrStopFactor = 2.0;      // stop distance in ATRs
input double AtrTakeFactor = 3.0;      // target distance in ATRs
input double Lots          = 0.10;
input int    StartHour     = 7;        // trading window, server time
input int    EndHour       = 19;
input long   Magic         = 5150;

int      atrHandle = INVALID_HANDLE;
int      maHandle  = INVALID_HANDLE;
double   atr[], trend[];
MqlRates candles[];

//+------------------------------------------------------------------+
//| Expert initialization                                            |
//+------------------------------------------------------------------+
int OnInit()
  {
   atrHandle = iATR(_Symbol, PERIOD_CURRENT, AtrPeriod);
   maHandle  = iMA(_Symbol, PERIOD_H1, 50, 0, MODE_EMA, PRICE_CLOSE);
   if(atrHandle == INVALID_HANDLE || maHandle == INVALID_HANDLE)
     {
      Print("could not create the indicators: ", GetLastError());
      return(INIT_FAILED);
     }
   ArraySetAsSeries(atr, true);
   ArraySetAsSeries(trend, true);
   ArraySetAsSeries(candles, true);
   EventSetTimer(60);
   return(INIT_SUCCEEDED);
  }

//+------------------------------------------------------------------+
//| Expert deinitialization                                          |
//+------------------------------------------------------------------+
void OnDeinit(const int reason)
  {
   IndicatorRelease(atrHandle);
   IndicatorRelease(maHandle);
   EventKillTimer();
   Comment("");
  }

//+------------------------------------------------------------------+
//| Inside the trading window of the day                             |
//+------------------------------------------------------------------+
bool InSession()
  {
   MqlDateTime now;
   TimeToStruct(TimeCurrent(), now);
   return(now.hour >= StartHour && now.hour < EndHour);
  }

//+------------------------------------------------------------------+
//| The ticket of this expert's open position, or 0                  |
//+------------------------------------------------------------------+
ulong OpenTicket()
  {
   for(int i = PositionsTotal() - 1; i >= 0; i--)
     {
      ulong ticket = PositionGetTicket(i);
      if(PositionGetInteger(POSITION_MAGIC) == Magic)
         return(ticket);
     }
   return(0);
  }

//+------------------------------------------------------------------+
//| Sends one market deal; a ticket closes that position             |
//+------------------------------------------------------------------+
bool Send(ENUM_ORDER_TYPE type, double volume, double sl, double tp, ulong position)
  {
   MqlTradeRequest request;
   MqlTradeResult  result;
   ZeroMemory(request);
   ZeroMemory(result);
   request.action    = TRADE_ACTION_DEAL;
   request.symbol    = _Symbol;
   request.type      = type;
   request.volume    = volume;
   request.price     = SymbolInfoDouble(_Symbol, type == ORDER_TYPE_BUY ? SYMBOL_ASK : SYMBOL_BID);
   request.sl        = sl;
   request.tp        = tp;
   request.position  = position;
   request.magic     = Magic;
   request.deviation = 10;
   if(!OrderSend(request, result))
     {
      PrintFormat("order failed: %d", GetLastError());
      return(false);
     }
   return(result.retcode == TRADE_RETCODE_DONE);
  }

//+------------------------------------------------------------------+
//| Expert tick                                                      |
//+------------------------------------------------------------------+
void OnTick()
  {
   if(!InSession())
      return;
   if(CopyBuffer(atrHandle, 0, 1, 1, atr) < 1 || CopyBuffer(maHandle, 0, 1, 2, trend) < 2)
      return;
   if(CopyRates(_Symbol, PERIOD_CURRENT, 1, ChannelBars + 1, candles) <= ChannelBars)
      return;

   int    highest = iHighest(_Symbol, PERIOD_CURRENT, MODE_HIGH, ChannelBars, 2);
   int    lowest  = iLowest(_Symbol, PERIOD_CURRENT, MODE_LOW, ChannelBars, 2);
   double top     = iHigh(_Symbol, PERIOD_CURRENT, highest);
   double bottom  = iLow(_Symbol, PERIOD_CURRENT, lowest);
   double close   = candles[0].close;
   double stopGap = NormalizeDouble(atr[0] * AtrStopFactor, _Digits);
   double takeGap = NormalizeDouble(atr[0] * AtrTakeFactor, _Digits);
   double ask     = SymbolInfoDouble(_Symbol, SYMBOL_ASK);
   double bid     = SymbolInfoDouble(_Symbol, SYMBOL_BID);
   ulong  ticket  = OpenTicket();

   if(ticket == 0)
     {
      if(close > top && close > trend[0])
         Send(ORDER_TYPE_BUY, Lots, ask - stopGap, ask + takeGap, 0);
      else if(close < bottom && close < trend[0])
         Send(ORDER_TYPE_SELL, Lots, bid + stopGap, bid - takeGap, 0);
      return;
     }
   if(PositionGetInteger(POSITION_TYPE) == POSITION_TYPE_BUY && close < trend[0])
      Send(ORDER_TYPE_SELL, PositionGetDouble(POSITION_VOLUME), 0, 0, ticket);
  }

//+------------------------------------------------------------------+
//| Shows the spread once a minute                                   |
//+------------------------------------------------------------------+
void OnTimer()
  {
   long spread = SymbolInfoInteger(_Symbol, SYMBOL_SPREAD);
   Comment(StringFormat("%s spread %d points", _Symbol, spread));
  }
