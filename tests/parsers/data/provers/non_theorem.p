% Status: CounterSatisfiable
fof(ax1, axiom, p(a)).
fof(goal, conjecture, q(a)).
