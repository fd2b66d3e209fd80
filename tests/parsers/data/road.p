% Arrays: a read after a write, with the axioms included.
include('Axioms/arrays.ax').
fof(distinct, hypothesis, i != j).
fof(goal, conjecture, ? [V] : select(store(a, i, v), j) = select(a, V)).
