#pragma once
// Rounds of a test that repeats a race: few by default so the suite stays
// fast; OT_STRESS_ROUNDS asks for more (for instance 50 for a long run).

#include <cstdlib>

namespace ottest {

inline int StressRounds(int fallback) {
  const char* text = std::getenv("OT_STRESS_ROUNDS");
  const int rounds = text != nullptr ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : fallback;
}

}  // namespace ottest
