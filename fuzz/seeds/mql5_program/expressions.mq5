double f() {
  x = a, b;
  y = c ? a : b = 1;
  z = (double)x + double(y) * (ENUM_TIMEFRAMES)p - -q.r[0]++;
  w = CTrade::Buy(1, "ab" "cd", 'A', C'0,128,255', D'2024.01.01', 0x1F, 1e5, .5);
  v = new CFoo(1)[2]; delete p; s = sizeof(x);
  t = ::Print(x); u = p->x; k = (CFoo*)p; m = &arr; n = *ptr;
  return a & b == c && !d || ~e << 2;
}
