% Status: Theorem
fof(ax1, axiom, p(a)).
fof(ax2, axiom, ![X]: (p(X) => q(X))).
fof(goal, conjecture, q(a)).
