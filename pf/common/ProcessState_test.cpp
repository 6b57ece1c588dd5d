/*
 * Checks that registered state is released once, in reverse order, and that a CProcessWide object
 * is made, freed and made again; each test releases first, because the registry is shared by the
 * process.
 */
#include "pf/common/ProcessState.h"

#include <gtest/gtest.h>

#include <string>

namespace Otpf {
namespace {

std::string g_processStateReleases;

void NoteProcessStateRelease(void* owner) { g_processStateReleases += *static_cast<const char*>(owner); }

TEST(ProcessState, ReleasesEachPieceOnceLastMadeFirst) {
  ReleaseProcessState();  // whatever earlier tests made
  g_processStateReleases.clear();
  static char a = 'A';
  static char b = 'B';
  RegisterProcessStateRelease(&NoteProcessStateRelease, &a);
  RegisterProcessStateRelease(&NoteProcessStateRelease, &b);
  // The repeated pair and the null function below are both dropped, which leaves A then B and
  // makes the release order BA.
  RegisterProcessStateRelease(&NoteProcessStateRelease, &a);
  RegisterProcessStateRelease(nullptr, &a);
  ReleaseProcessState();
  EXPECT_EQ(g_processStateReleases, "BA");
  ReleaseProcessState();
  EXPECT_EQ(g_processStateReleases, "BA");
}

struct CountedProcessPiece {
  static inline int alive = 0;
  CountedProcessPiece() { ++alive; }
  ~CountedProcessPiece() { --alive; }
  int value = 7;
};
CProcessWide<CountedProcessPiece> g_countedPiece;

TEST(ProcessState, APieceIsMadeOnFirstUseFreedAtReleaseAndMadeAfresh) {
  ReleaseProcessState();
  EXPECT_EQ(g_countedPiece.Find(), nullptr);
  g_countedPiece.Get().value = 9;
  EXPECT_EQ(&g_countedPiece.Get(), g_countedPiece.Find());
  EXPECT_EQ(CountedProcessPiece::alive, 1);
  ReleaseProcessState();
  EXPECT_EQ(CountedProcessPiece::alive, 0);
  EXPECT_EQ(g_countedPiece.Find(), nullptr);
  // The 9 stored earlier went with the first object; 7 is the initial value of a new one.
  EXPECT_EQ(g_countedPiece.Get().value, 7);
  ReleaseProcessState();
  EXPECT_EQ(CountedProcessPiece::alive, 0);
}

}  // namespace
}  // namespace Otpf
