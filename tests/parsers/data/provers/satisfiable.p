% Status: Satisfiable
cnf(n1, axiom, ~p(a)).
cnf(n2, axiom, q(a) | p(a)).
