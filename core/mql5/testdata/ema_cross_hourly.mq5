// Exponential averages of the hourly candles, read in the MQL5 way. No stop, no target.
input int Fast = 12;
input int Slow = 26;

int fastHandle, slowHandle;

int OnInit()
  {
   fastHandle = iMA(NULL, PERIOD_H1, Fast, 0, MODE_EMA, PRICE_CLOSE);
   slowHandle = iMA(NULL, PERIOD_H1, Slow, 0, MODE_EMA, PRICE_CLOSE);
   return(INIT_SUCCEEDED);
  }

void OnTick()
  {
   double f[3], s[3];
   ArraySetAsSeries(f, true);
   ArraySetAsSeries(s, true);
   if(CopyBuffer(fastHandle, 0, 0, 3, f) != 3 || CopyBuffer(slowHandle, 0, 0, 3, s) != 3)
      return;
   MqlTradeRequest request = {};
   MqlTradeResult  result  = {};
   if(f[1] > s[1] && f[2] <= s[2])
     {
      request.action = TRADE_ACTION_DEAL;
      request.symbol = _Symbol;
      request.volume = 1.0;
      request.type   = ORDER_TYPE_BUY;
      request.price  = SymbolInfoDouble(_Symbol, SYMBOL_ASK);
      if(!OrderSend(request, result))
         Print("buy failed ", result.retcode);
     }
  }
