//+------------------------------------------------------------------+
//|                                         mql4_style_orders.mq5    |
//|  An older two-average system written in the MQL4 manner: extern |
//|  settings, OrderSend with OP_BUY, order loops and a daily count. |
//+------------------------------------------------------------------+
#property copyright "VELMAR test programs"
#property version   "1.00"
#property strict

#ifdef __MQL4__
   #include <stdlib.mqh>
#else
   #include <MT4Orders.mqh>
   #define OP_BUY            0
   #define OP_SELL           1
   #define SELECT_BY_POS     0
   #define MODE_TRADES       0
#endif

extern int    FastMA        = 5;
extern int    SlowMA        = 20;
extern double Lots          = 0.1;
extern int    StopLoss      = 40;      // pips
extern int    TakeProfit    = 80;      // pips
extern int    Slippage      = 3;
extern int    MaxTradesDay  = 3;
extern int    StartHour     = 8;       // trading window, server time
extern int    EndHour       = 20;
extern int    Magic         = 4242;

int    tradesToday = 0;
int    lastDay     = -1;
double pipSize;

//+------------------------------------------------------------------+
int init()
  {
   pipSize = Point;
   if(Digits == 3 || Digits == 5)
      pipSize = Point * 10;
   return(0);
  }

int deinit()
  {
   return(0);
  }

//+------------------------------------------------------------------+
//| Orders of this expert that are still open                        |
//+------------------------------------------------------------------+
int CountOpen(int type)
  {
   int count = 0;
   for(int i = OrdersTotal() - 1; i >= 0; i--)
     {
      if(!OrderSelect(i, SELECT_BY_POS, MODE_TRADES)) continue;
      if(OrderSymbol() != Symbol() || OrderMagicNumber() != Magic) continue;
      if(OrderType() == type) count++;
     }
   return(count);
  }

void CountDay()
  {
   int today = TimeDay(TimeCurrent());
   if(today != lastDay)
     {
      lastDay = today;
      tradesToday = 0;
     }
  }

bool InWindow()
  {
   int hour = TimeHour(TimeCurrent());
   if(StartHour <= EndHour)
      return(hour >= StartHour && hour < EndHour);
   return(hour >= StartHour || hour < EndHour);
  }

double Average(int period, int shift)
  {
   return(iMA(NULL, 0, period, 0, MODE_SMA, PRICE_CLOSE, shift));
  }

//+------------------------------------------------------------------+
void BuySignal()
  {
   double fastNow  = Average(FastMA, 1);
   double fastPrev = Average(FastMA, 2);
   double slowNow  = Average(SlowMA, 1);
   double slowPrev = Average(SlowMA, 2);

   if(!(fastPrev < slowPrev && fastNow > slowNow))
      return;

   double sl = NormalizeDouble(Ask - StopLoss * pipSize, Digits);
   double tp = NormalizeDouble(Ask + TakeProfit * pipSize, Digits);
   int ticket = OrderSend(Symbol(), OP_BUY, Lots, Ask, Slippage, sl, tp, "ma4 buy", Magic, 0, clrBlue);
   if(ticket < 0)
     {
      Print("OrderSend failed with error #", GetLastError());
      return;
     }
   tradesToday++;
  }

void CloseOnCross()
  {
   double fastNow = Average(FastMA, 1);
   double slowNow = Average(SlowMA, 1);
   if(fastNow >= slowNow)
      return;
   for(int i = OrdersTotal() - 1; i >= 0; i--)
     {
      if(!OrderSelect(i, SELECT_BY_POS, MODE_TRADES)) continue;
      if(OrderSymbol() == Symbol() && OrderMagicNumber() == Magic && OrderType() == OP_BUY)
        {
         bool closed = OrderClose(OrderTicket(), OrderLots(), Bid, Slippage, clrRed);
         if(!closed)
            Print("OrderClose failed: ", GetLastError());
        }
     }
  }

void MoveToBreakEven()
  {
   for(int i = 0; i < OrdersTotal(); i++)
     {
      if(OrderSelect(i, SELECT_BY_POS, MODE_TRADES) == false) break;
      if(OrderMagicNumber() != Magic || OrderType() != OP_BUY) continue;
      double gained = Bid - OrderOpenPrice();
      if(gained > StopLoss * pipSize && OrderStopLoss() < OrderOpenPrice())
         OrderModify(OrderTicket(), OrderOpenPrice(), OrderOpenPrice(), OrderTakeProfit(), 0, clrNONE);
     }
  }

//+------------------------------------------------------------------+
//| Lots from the free margin, rounded to the broker's step          |
//+------------------------------------------------------------------+
extern bool   UseMoneyManagement = false;
extern double RiskPercent        = 2.0;

double TradeLots()
  {
   if(!UseMoneyManagement)
      return(Lots);
   double minLot  = MarketInfo(Symbol(), MODE_MINLOT);
   double maxLot  = MarketInfo(Symbol(), MODE_MAXLOT);
   double lotStep = MarketInfo(Symbol(), MODE_LOTSTEP);
   double tickValue = MarketInfo(Symbol(), MODE_TICKVALUE);
   if(tickValue <= 0 || lotStep <= 0)
      return(Lots);
   double risked = AccountFreeMargin() * RiskPercent / 100.0;
   double lots = risked / (StopLoss * pipSize / Point * tickValue);
   lots = MathFloor(lots / lotStep) * lotStep;
   if(lots < minLot) lots = minLot;
   if(lots > maxLot) lots = maxLot;
   return(NormalizeDouble(lots, 2));
  }

//+------------------------------------------------------------------+
//| Retries a send when the server is busy                           |
//+------------------------------------------------------------------+
string ErrorText(int code)
  {
   string text;
   switch(code)
     {
      case 4:   text = "trade server is busy";            break;
      case 129: text = "invalid price";                   break;
      case 130: text = "invalid stops";                   break;
      case 134: text = "not enough money";                break;
      case 136: text = "off quotes";                      break;
      case 146: text = "trade context is busy";           break;
      default:  text = "error " + IntegerToString(code);
     }
   return(text);
  }

bool ShouldRetry(int code)
  {
   return(code == 4 || code == 136 || code == 146);
  }

int SendWithRetry(int type, double price, double sl, double tp)
  {
   int ticket = -1;
   for(int attempt = 0; attempt < 3 && ticket < 0; attempt++)
     {
      RefreshRates();
      ticket = OrderSend(Symbol(), type, TradeLots(), price, Slippage, sl, tp, "ma4", Magic, 0, clrBlue);
      if(ticket >= 0)
         break;
      int code = GetLastError();
      Print("send failed: ", ErrorText(code));
      if(!ShouldRetry(code))
         break;
      Sleep(500);
     }
   return(ticket);
  }

void ShowState()
  {
   string lines = "MA4 " + Symbol() + "\n";
   lines = lines + "trades today: " + IntegerToString(tradesToday) + " of " + IntegerToString(MaxTradesDay) + "\n";
   lines = lines + "spread: " + DoubleToString(MarketInfo(Symbol(), MODE_SPREAD), 0);
   Comment(lines);
  }

//+------------------------------------------------------------------+
int start()
  {
   static datetime barSeen = 0;
   if(Bars < SlowMA + 2) return(0);
   CountDay();
   MoveToBreakEven();
   if(Time[0] == barSeen)
      return(0);
   barSeen = Time[0];

   CloseOnCross();
   if(!InWindow() || tradesToday >= MaxTradesDay)
      return(0);
   if(CountOpen(OP_BUY) == 0)
      BuySignal();
   ShowState();
   return(0);
  }

//--- MQL5 entry points that call the MQL4 ones
int OnInit()
  {
   return(init() == 0 ? INIT_SUCCEEDED : INIT_FAILED);
  }

void OnDeinit(const int reason)
  {
   deinit();
  }

void OnTick()
  {
   start();
  }
//+------------------------------------------------------------------+
