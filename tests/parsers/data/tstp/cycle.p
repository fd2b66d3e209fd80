% Two steps citing each other, below the root.
cnf(r, plain, $false, inference(x, [status(thm)], [s1])).
cnf(s1, plain, p, inference(y, [status(thm)], [s2, ax])).
cnf(s2, plain, q, inference(z, [status(thm)], [s1])).
cnf(ax, axiom, p | q, file('f.p', ax)).
