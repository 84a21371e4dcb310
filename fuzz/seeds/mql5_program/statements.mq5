void OnTick() {
  static int count = 0;
  double a[3][4] = {{1, 2}, {3}};
  CTrade trade;
  for (int i = 0, j = 1; i < 10; i++, j++) { if (i % 2 == 0) continue; else break; }
  while (count < 3) count++;
  do { count--; } while (count > 0);
  switch (count) { case 1: case 2: Print("x"); break; default: ; }
  x = = 2;
  foo bar baz { a; b; }
  if (a) }
  return;
}
