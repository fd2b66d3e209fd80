% A small derivation: file axioms, a theory premise, an esa step, a bare-name
% copy, an introduced definition, and a premise declared after its citer.
fof(ax1, axiom, p(a), file('in.p', ax1)).
fof(ax2, axiom, ![X]: (p(X) => q(X)), file('in.p', 'Ax 2')).
cnf(c1, axiom, ~p(X) | q(X), file('in.p', ax2)).
fof(d1, plain, q(a), inference(mp, [status(thm)], [ax1, ax2])).
cnf(c2, plain, ~q(a), inference(neg, [status(esa)], [d1])).
cnf(c3, plain, $false, inference(res, [status(thm)], [c4, theory(equality), c1, 7])).
cnf(c4, plain, ~q(a), c2).
fof(7, plain, ![X]: r(X), introduced(definition)).
