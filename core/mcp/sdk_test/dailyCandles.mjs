// The dataset the window tests store: eleven daily candles from 2024-05-25, each closing higher
// than the one before, with the import spec that describes them.
const DAY = 86_400_000;
const MAY_25 = Date.UTC(2024, 4, 25);

export const csv = ['timestamp,open,high,low,close,volume']
  .concat(Array.from({ length: 11 }, (_, d) => `${MAY_25 + d * DAY},${100 + d},${102 + d},${99 + d},${101 + d},10`))
  .join('\n');

export const spec = {
  symbol: 'BTCUSDT', venue: 'Example Exchange', baseCurrency: 'BTC', quoteCurrency: 'USDT',
  intervalSeconds: 86400, timestampFormat: 'unix_millis', source: 'test',
};
