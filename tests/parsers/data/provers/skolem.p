% Status: Theorem
fof(ax1, axiom, ![X]: ?[Y]: r(X, Y)).
fof(ax2, axiom, ![X, Y]: (r(X, Y) => s(Y))).
fof(goal, conjecture, ?[Z]: s(Z)).
