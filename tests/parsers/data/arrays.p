% Reading and writing arrays: a read after a write.
include('Axioms/arrays.ax').
include('Axioms/arrays.ax', [ext]).
fof(distinct, hypothesis, i != j).
fof(goal, conjecture,
    ? [V] : select(store(a, i, v), j) = select(a, V)).
