// Flushes of the progress output: the pieces of the table rows and the
// construction trace, flushed after every piece.
#pragma once

namespace vontra {

// Flushes standard output, or leaves it to the running Flusher.
void flush_progress();

// While one lives, a background thread flushes standard output every 50 ms:
// a piece shows at most that late, and a run of millions of pieces does not
// pay one write each. Its end flushes what is left.
class Flusher {
 public:
  Flusher();
  ~Flusher();
  Flusher(const Flusher&) = delete;
  Flusher& operator=(const Flusher&) = delete;
};

}  // namespace vontra
