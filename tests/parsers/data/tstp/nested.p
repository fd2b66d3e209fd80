% Nested inference records stand for their own premises; a nested status other
% than thm makes the step esa.
fof(g, conjecture, q(a), file('<stdin>', goal)).
fof(h, axiom, p(a), file('<stdin>', h)).
fof(c_0_1, negated_conjecture, ~q(a), inference(fof_simplification, [status(thm)], [inference(assume_negation, [status(cth)], [g])])).
cnf(c_0_2, plain, $false, inference(cn, [status(thm)], [inference(rw, [status(thm)], [inference(spm, [status(thm)], [c_0_1, h]), g])]), ['proof']).
