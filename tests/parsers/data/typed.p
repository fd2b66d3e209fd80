% A typed problem with declared types.
tff(array_t, type, array: $tType).
tff(list_t, type, list: $tType > $tType).
tff(sel_t, type, select: (array * $int) > $int).
tff(st_t, type, store: (array * $int * $int) > array).
tff(q_t, type, 'a q': $o).
tff(ax, axiom, ! [A : array, I : $int, V : $int] : select(store(A, I, V), I) = V).
tff(g, conjecture, ? [X : $int] : ($greater(X, 3) & 'a q')).
