% Clauses with integer and quoted names, numbers and annotations.
cnf(1, axiom, p(-12, 1/2) | ~ q(X)).
cnf(-2, negated_conjecture, (X = f(Y) | $false)).
cnf('a clause', axiom, 'Quoted atom'(X, "distinct") != c, file('clauses.p', orig)).
cnf(c4, plain, r(X, Y) | ~ r(Y, X), inference(sym, [status(thm)], [1, 'a clause', V:w])).
cnf(empty_parens, lemma, ($true)).
fof(equiv, theorem, (a <=> b) <~> (~ a ~| b)).
fof(seq, axiom, [a, b] --> [c, d]).
