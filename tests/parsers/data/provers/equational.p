% Status: Unsatisfiable
cnf(c1, axiom, f(a) = b).
cnf(c2, axiom, a = c).
cnf(c3, negated_conjecture, f(c) != b).
