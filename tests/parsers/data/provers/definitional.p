% Status: Unsatisfiable
fof(ax1, axiom, ((p(a) & q(a)) | (r(a) & s(a))) | ((p(b) & q(b)) | (r(b) & s(b)))).
fof(ax2, axiom, ~p(a) | ~q(a)).
fof(ax3, axiom, ~r(a) | ~s(a)).
fof(ax4, axiom, ~p(b) | ~q(b)).
fof(ax5, axiom, ~r(b) | ~s(b)).
