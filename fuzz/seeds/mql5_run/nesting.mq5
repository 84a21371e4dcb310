void f() { x = ((((((((a)))))))); y = - - - - ! ! ~ ~ b; z = a = b = c = d; w = {{{{1}}}}; if (a) if (b) if (c) ; else ; else ; }
{{{{;}}}}
"unterminated
/* open comment