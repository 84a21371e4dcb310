//+------------------------------------------------------------------+
//|                                       rsi_reversal_classes.mq5   |
//|  RSI reversal from oversold, built from small classes: a signal, |
//|  a risk manager and a ring of recent values.                     |
//|  Ставка риска в процентах; 価格はポイントで。                   |
//+------------------------------------------------------------------+
#property copyright "VELMAR test programs"
#property version   "2.03"
#property strict

#include <Trade\Trade.mqh>
#include <Arrays\ArrayObj.mqh>

#define MAGIC_NUMBER      7301
#define MAX(a, b)         ((a) > (b) ? (a) : (b))
#define MIN(a, b)         ((a) < (b) ? (a) : (b))
#define PIPS(points)      ((points) * 10)
#define OVERSOLD          30.0
#define OVERBOUGHT        70.0
#define RISK_LIMITS       0.5, 5.0

#ifdef __MQL5__
   #define ACCOUNT_MONEY  AccountInfoDouble(ACCOUNT_BALANCE)
#else
   #define ACCOUNT_MONEY  AccountBalance()
#endif

#if __MQL5__
   #define HAS_NETTING_CHECK
#endif

enum ENUM_EXIT_RULE
  {
   EXIT_TARGET,          // stop and target only
   EXIT_OVERBOUGHT,      // also leave when the RSI is overbought
   EXIT_TRAILING = 4     // also trail the stop
  };

input group "Signal"
input int            RsiPeriod     = 14;
input double         EntryLevel    = OVERSOLD;
input double         ExitLevel     = OVERBOUGHT;
input ENUM_EXIT_RULE ExitRule      = EXIT_OVERBOUGHT;
input group "Money"
input double         RiskPercent   = 1.0;     // risk per trade, % of the balance
input int            StopPips      = 25;
input double         RewardRatio   = 2.0;     // target = stop × ratio
input int            TrailPips     = 15;

typedef double (*PriceReader)(int shift);

//+------------------------------------------------------------------+
//| A fixed-size ring of the latest values                           |
//+------------------------------------------------------------------+
template<typename T>
class CRing
  {
private:
   T                 m_values[];
   int               m_size;
   int               m_next;
   int               m_count;
public:
                     CRing(const int size) : m_size(size), m_next(0), m_count(0) { ArrayResize(m_values, size); }
                    ~CRing(void) { ArrayFree(m_values); }
   void              Push(const T value)
     {
      m_values[m_next] = value;
      m_next = (m_next + 1) % m_size;
      if(m_count < m_size) m_count++;
     }
   T                 Back(const int age) const
     {
      int index = (m_next - 1 - age + m_size * 2) % m_size;
      return m_values[index];
     }
   int               Count(void) const { return m_count; }
   bool              operator==(const CRing &other) const;
  };

//+------------------------------------------------------------------+
//| The RSI signal                                                   |
//+------------------------------------------------------------------+
class CRsiSignal : public CObject
  {
protected:
   int               m_handle;
   int               m_period;
   double            m_values[3];
   CRing<double>    *m_history;
   static int        s_instances;

public:
                     CRsiSignal(void);
                    ~CRsiSignal(void);
   bool              Init(const string symbol, const ENUM_TIMEFRAMES frame, const int period);
   bool              Refresh(void);
   virtual bool      LongEntry(void) const;
   virtual bool      LongExit(void) const;
   double            Value(const int shift) const { return m_values[shift]; }
   virtual int       Type(void) const override { return 0x5253; }
  };

int CRsiSignal::s_instances = 0;

CRsiSignal::CRsiSignal(void) : m_handle(INVALID_HANDLE), m_period(14)
  {
   m_history = new CRing<double>(50);
   s_instances++;
  }

CRsiSignal::~CRsiSignal(void)
  {
   if(m_handle != INVALID_HANDLE)
      IndicatorRelease(m_handle);
   if(CheckPointer(m_history) == POINTER_DYNAMIC)
      delete m_history;
   s_instances--;
  }

bool CRsiSignal::Init(const string symbol, const ENUM_TIMEFRAMES frame, const int period)
  {
   m_period = period;
   m_handle = iRSI(symbol, frame, period, PRICE_CLOSE);
   ArrayInitialize(m_values, 0.0);
   return(m_handle != INVALID_HANDLE);
  }

bool CRsiSignal::Refresh(void)
  {
   double buffer[];
   ArraySetAsSeries(buffer, true);
   if(CopyBuffer(m_handle, 0, 0, 3, buffer) != 3)
      return(false);
   for(int i = 0; i < 3; i++)
      m_values[i] = buffer[i];
   m_history.Push(buffer[1]);
   return(true);
  }

bool CRsiSignal::LongEntry(void) const
  {
   // the RSI left the oversold zone on the last closed bar
   return(m_values[2] < EntryLevel && m_values[1] >= EntryLevel);
  }

bool CRsiSignal::LongExit(void) const
  {
   if(ExitRule == EXIT_TARGET)
      return(false);
   return(m_values[1] > ExitLevel);
  }

//+------------------------------------------------------------------+
//| Position size and levels                                         |
//+------------------------------------------------------------------+
struct SLevels
  {
   double            entry;
   double            stop;
   double            target;
   double            volume;
  };

class CRiskManager
  {
private:
   double            m_risk;
   double            m_point;
   int               m_digits;

   double            Clamp(const double value, const double low, const double high) const
     {
      return MIN(MAX(value, low), high);
     }

public:
                     CRiskManager(const double risk_percent) : m_risk(risk_percent / 100.0)
     {
      m_point  = SymbolInfoDouble(_Symbol, SYMBOL_POINT);
      m_digits = (int)SymbolInfoInteger(_Symbol, SYMBOL_DIGITS);
     }
   bool              Levels(SLevels &levels, const int stop_pips, const double ratio) const;
   double            Volume(const double stop_distance) const;
  };

double CRiskManager::Volume(const double stop_distance) const
  {
   double tick_value = SymbolInfoDouble(_Symbol, SYMBOL_TRADE_TICK_VALUE);
   double tick_size  = SymbolInfoDouble(_Symbol, SYMBOL_TRADE_TICK_SIZE);
   if(tick_value <= 0.0 || tick_size <= 0.0 || stop_distance <= 0.0)
      return(0.0);
   double money = ACCOUNT_MONEY * m_risk;
   double lots  = money / (stop_distance / tick_size * tick_value);
   double step  = SymbolInfoDouble(_Symbol, SYMBOL_VOLUME_STEP);
   lots = MathFloor(lots / step) * step;
   return Clamp(lots, SymbolInfoDouble(_Symbol, SYMBOL_VOLUME_MIN), SymbolInfoDouble(_Symbol, SYMBOL_VOLUME_MAX));
  }

bool CRiskManager::Levels(SLevels &levels, const int stop_pips, const double ratio) const
  {
   levels.entry  = SymbolInfoDouble(_Symbol, SYMBOL_ASK);
   double distance = PIPS(stop_pips) * m_point;
   levels.stop   = NormalizeDouble(levels.entry - distance, m_digits);
   levels.target = NormalizeDouble(levels.entry + distance * ratio, m_digits);
   levels.volume = Volume(distance);
   return(levels.volume > 0.0);
  }

template<typename T>
T Largest(const T &values[], const int count)
  {
   T best = values[0];
   for(int i = 1; i < count; i++)
      if(values[i] > best) best = values[i];
   return best;
  }

//--- the expert's parts
CTrade        g_trade;
CRsiSignal   *g_signal = NULL;
CRiskManager *g_risk   = NULL;
CArrayObj     g_journal;

int OnInit()
  {
   g_signal = new CRsiSignal();
   if(!g_signal.Init(_Symbol, _Period, RsiPeriod))
      return(INIT_FAILED);
   g_risk = new CRiskManager(RiskPercent);
   g_trade.SetExpertMagicNumber(MAGIC_NUMBER);
#if MAGIC_NUMBER > 7000
   g_trade.SetAsyncMode(false);
   g_trade.LogLevel(LOG_LEVEL_ERRORS);
#endif
   ::Print("rsi reversal ready on ", _Symbol);
   return(INIT_SUCCEEDED);
  }

void OnDeinit(const int reason)
  {
   delete g_signal;
   delete g_risk;
   g_journal.Clear();
  }

bool HaveLong()
  {
   if(!PositionSelect(_Symbol))
      return(false);
#ifdef HAS_NETTING_CHECK
   if(PositionGetInteger(POSITION_MAGIC) != MAGIC_NUMBER)
      return(false);
#endif
   return((ENUM_POSITION_TYPE)PositionGetInteger(POSITION_TYPE) == POSITION_TYPE_BUY);
  }

void TrailStop()
  {
   double bid  = SymbolInfoDouble(_Symbol, SYMBOL_BID);
   double trail = PIPS(TrailPips) * SymbolInfoDouble(_Symbol, SYMBOL_POINT);
   double stop = PositionGetDouble(POSITION_SL);
   if(bid - trail > stop)
      g_trade.PositionModify(_Symbol, bid - trail, PositionGetDouble(POSITION_TP));
  }

void OnTick()
  {
   static datetime last_bar = 0;
   datetime bar = iTime(_Symbol, _Period, 0);
   if(bar == last_bar)
      return;
   last_bar = bar;

   if(!g_signal.Refresh())
      return;

   if(HaveLong())
     {
      if(g_signal.LongExit())
         g_trade.PositionClose(_Symbol);
      else if(ExitRule == EXIT_TRAILING)
         TrailStop();
      return;
     }

   if(!g_signal.LongEntry())
      return;

   SLevels levels;
   if(!g_risk.Levels(levels, StopPips, RewardRatio))
      return;
   CObject *entry = (CObject*)g_signal;
   g_trade.Buy(levels.volume, _Symbol, levels.entry, levels.stop, levels.target, "rsi reversal");
  }
//+------------------------------------------------------------------+
