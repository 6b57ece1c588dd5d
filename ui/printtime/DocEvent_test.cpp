/*
 * Drives document-event objects without a printer or a real renderer: a subclass records each
 * escape and lets the test answer it. One group of tests hands devmodes to an object and checks
 * which copy and private block it keeps; another dispatches events and checks the escapes and
 * answers. The last group goes through DispatchDocumentEvent, which finds an object by its printer
 * handle, so a creation event has to come before the others. Its objects and factory outlive a
 * single test, and the fixture therefore removes them afterwards.
 */
#include "ui/printtime/DocEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <synchapi.h>
#include <winddiui.h>
#include "pf/ddm/JobDataEscapes.h"
#include "tests/support/DevmodeBuilder.h"
#include "tests/support/FuzzSeed.h"
#include "ui/printtime/DocEventDispatch.h"
#include "ui/printtime/RenderSendData.h"

namespace {

using Otui::CDocEvent;
using Otui::kDocEventCorePostScript;
using Otui::kDocEventCoreUnidrv;

// A Unidrv object whose escapes a test answers in the renderer's place.
class CScriptedDocEvent : public Otui::CDocEventPCLRZL {
 public:
  using CDocEventPCLRZL::CDocEventPCLRZL;
  // The input is copied, because callers often pass the address of a local variable that is gone
  // when the test looks.
  struct Sent {
    ULONG code;
    std::vector<BYTE> input;
  };
  using Renderer = std::function<int(ULONG code, const std::vector<BYTE>& input, ULONG outSize, void* out)>;

  // The call is recorded before the renderer is asked, so the renderer gets the stored copy and
  // even a refused escape is in the list. With no renderer set the answer is 0.
  int SendEscape(ULONG code, ULONG inSize, const void* in, ULONG outSize, void* out) override {
    const auto* bytes = static_cast<const BYTE*>(in);
    sent.push_back({code, std::vector<BYTE>(bytes, bytes + inSize)});
    return renderer ? renderer(code, sent.back().input, outSize, out) : 0;
  }
  std::vector<Sent> sent;
  Renderer renderer;
};

// Reads the number at the head of a query's input; an input shorter than four bytes gives 0.
DWORD FirstWord(const std::vector<BYTE>& input) {
  DWORD word = 0;
  if (input.size() >= 4) std::memcpy(&word, input.data(), 4);
  return word;
}

// Byte 40 of the private block serves as a mark, by which a test tells whose block an object
// holds. Another coreExtra changes the size of the driver extra.
std::vector<BYTE> PlugInDevmode(BYTE mark, WORD coreExtra = 16) {
  std::vector<BYTE> block = ottest::MakePrivateDevmode(64);
  block[40] = mark;
  return ottest::DevmodeBuilder().CoreExtra(coreExtra).PrivateBlock(block).Build().bytes;
}

TEST(DocEventDevmode, ADevmodeThatDoesNotHoldTogetherIsRefusedAndTheOldCopyKept) {
  CScriptedDocEvent object(nullptr);
  const std::vector<BYTE> good = PlugInDevmode(0x5A);
  // TakeDevmode answers the number of bytes it took, and 0 for a refusal.
  ASSERT_EQ(object.TakeDevmode(reinterpret_cast<const DEVMODEW*>(good.data()), good.size(), false), good.size());
  ASSERT_NE(object.PrivateBlock(), nullptr);
  EXPECT_EQ(object.PrivateBlock()[40], 0x5A);

  struct Case {
    const char* name;
    std::function<void(std::vector<BYTE>&)> damage;
    size_t available;  // 0: the bytes' own size
  };
  // Each row breaks one thing. A dmSize of 200 is below the 220 bytes of a DEVMODEW; 250 available
  // bytes cover the public part but not all that follows; an offset of 4000 and a block size of
  // 0x10000 both lead past the end.
  const Case cases[] = {
      {"public part short", [](std::vector<BYTE>& d) { reinterpret_cast<DEVMODEW*>(d.data())->dmSize = 200; }, 0},
      {"larger than the buffer", [](std::vector<BYTE>&) {}, 250},
      {"private offset outside",
       [](std::vector<BYTE>& d) {
         // The Unidrv core's offset word lies 8 bytes into the driver extra, so this write sends
         // the private block elsewhere.
         const WORD far = 4000;
         std::memcpy(d.data() + sizeof(DEVMODEW) + 8, &far, sizeof far);
       },
       0},
      {"block size past the devmode",
       [](std::vector<BYTE>& d) {
         // The private block begins 16 bytes into the driver extra with its size, followed by its
         // signature; this row damages the first and the last row the second.
         const DWORD huge = 0x10000;
         std::memcpy(d.data() + sizeof(DEVMODEW) + 16, &huge, sizeof huge);
       },
       0},
      {"wrong signature", [](std::vector<BYTE>& d) { d[sizeof(DEVMODEW) + 16 + 4] ^= 0xFF; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Marked 0x11, so a private block taken from the damaged devmode would show in place of 0x5A.
    std::vector<BYTE> bad = PlugInDevmode(0x11);
    c.damage(bad);
    EXPECT_EQ(object.TakeDevmode(reinterpret_cast<const DEVMODEW*>(bad.data()),
                                 c.available != 0 ? c.available : bad.size(), false),
              0u);
    // The whole copy is compared, which also catches a refusal that comes after some bytes were
    // already overwritten.
    EXPECT_EQ(object.DevmodeCopy(), good);
    ASSERT_NE(object.PrivateBlock(), nullptr);
    EXPECT_EQ(object.PrivateBlock()[40], 0x5A);
  }
}

TEST(DocEventDevmode, KeepingThePrivatePartNeedsAnEqualDriverExtra) {
  CScriptedDocEvent object(nullptr);
  const std::vector<BYTE> mine = PlugInDevmode(0x5A);
  object.TakeDevmode(reinterpret_cast<const DEVMODEW*>(mine.data()), mine.size(), false);
  const std::vector<BYTE> same = PlugInDevmode(0x22);
  // The last argument asks to keep the private part. Both driver extras have the same size, so the
  // mark stays 0x5A although the devmode passed in carries 0x22.
  ASSERT_GT(object.TakeDevmode(reinterpret_cast<const DEVMODEW*>(same.data()), same.size(), true), 0u);
  ASSERT_NE(object.PrivateBlock(), nullptr);
  EXPECT_EQ(object.PrivateBlock()[40], 0x5A);
  // A core part of 20 bytes in place of 16 makes the driver extra larger; taken without keeping,
  // the new devmode brings its own block.
  const std::vector<BYTE> other = PlugInDevmode(0x33, 20);
  ASSERT_GT(object.TakeDevmode(reinterpret_cast<const DEVMODEW*>(other.data()), other.size(), false), 0u);
  ASSERT_NE(object.PrivateBlock(), nullptr);
  EXPECT_EQ(object.PrivateBlock()[40], 0x33);
}

TEST(DocEventDevmode, TheApplicationsDevmodeAtCreationGivesTheModelItsPrivatePart) {
  // The PostScript core answers no devmode query: the devmode of the
  // device context's creation is the only one the object ever gets.
  std::vector<BYTE> block = ottest::MakePrivateDevmode(64);
  block[40] = 0x6B;
  std::vector<BYTE> ps = ottest::DevmodeBuilder(Otpf::kCoreKindPostScript).PrivateBlock(block).Build().bytes;
  Otui::CDocEventPS postScript(nullptr);
  DOCEVENT_CREATEDCPRE pre{};
  // The creation block only points to the devmode, and the object has to make its own copy of the
  // bytes.
  pre.pdm = reinterpret_cast<DEVMODEW*>(ps.data());
  EXPECT_EQ(postScript.Dispatch(DOCUMENTEVENT_CREATEDCPRE, nullptr, sizeof pre, &pre, 0, nullptr, nullptr), 1);
  EXPECT_EQ(postScript.DevmodeCopy(), ps);
  ASSERT_NE(postScript.PrivateBlock(), nullptr);
  EXPECT_EQ(postScript.PrivateBlock()[40], 0x6B);

  // Kept with a driver extra of another size, the new copy's own block.
  CScriptedDocEvent object(nullptr);
  const std::vector<BYTE> mine = PlugInDevmode(0x5A);
  object.TakeDevmode(reinterpret_cast<const DEVMODEW*>(mine.data()), mine.size(), false);
  // Here keeping is asked for, but the sizes differ: the old block is given up and the mark
  // becomes 0x33, with the devmode still taken.
  const std::vector<BYTE> other = PlugInDevmode(0x33, 20);
  ASSERT_GT(object.TakeDevmode(reinterpret_cast<const DEVMODEW*>(other.data()), other.size(), true), 0u);
  ASSERT_NE(object.PrivateBlock(), nullptr);
  EXPECT_EQ(object.PrivateBlock()[40], 0x33);
}

TEST(DocEventDevmode, TheCoresPlaceTheirOffsetWordApart) {
  const std::vector<BYTE> uni = PlugInDevmode(1);
  const std::vector<BYTE> ps =
      ottest::DevmodeBuilder(Otpf::kCoreKindPostScript).PrivateBlock(ottest::MakePrivateDevmode(64)).Build().bytes;
  Otui::CDocEventPCLRZL unidrv(nullptr);
  Otui::CDocEventPS postScript(nullptr);
  // The offset counts from the end of the public part: 16 is the whole Unidrv core part built
  // here, while the PostScript one puts the block at 120.
  EXPECT_EQ(unidrv.GetPrivateDevmodeOffset(reinterpret_cast<const DEVMODEW*>(uni.data())), 16u);
  EXPECT_EQ(postScript.GetPrivateDevmodeOffset(reinterpret_cast<const DEVMODEW*>(ps.data())), 120u);
  // Compared as plain numbers, so a renumbered constant fails here.
  EXPECT_EQ(unidrv.GetCoreKind(), 3u);
  EXPECT_EQ(postScript.GetCoreKind(), 4u);
  // The offset is also put to use: the PostScript object must find a block with a valid signature
  // there.
  EXPECT_GT(postScript.TakeDevmode(reinterpret_cast<const DEVMODEW*>(ps.data()), ps.size(), false), 0u);
  EXPECT_NE(postScript.PrivateBlock(), nullptr);
}

TEST(DocEventDevmode, NoPrivatePartWithoutRoomForTheOffsetOrWithAnotherSignature) {
  // A devmode whose core part is all there is: no offset word in reach.
  const auto coreOnly = [](WORD extra) {
    std::vector<BYTE> bytes(sizeof(DEVMODEW) + extra, 0);
    auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
    devmode->dmSize = sizeof(DEVMODEW);
    devmode->dmDriverExtra = extra;
    return bytes;
  };
  // The plug-in's block (the last 64 bytes) with its second word changed.
  std::vector<BYTE> foreign = PlugInDevmode(1);
  // Flipping all bits of one byte changes the signature whatever its value, while size and offset
  // stay right.
  foreign[foreign.size() - 64 + 4] ^= 0xFF;
  struct Row {
    const char* name;
    std::unique_ptr<CDocEvent> object;
    std::vector<BYTE> devmode;
    bool offsetInReach;
  };
  Row rows[] = {
      {"Unidrv, 10 bytes", std::make_unique<Otui::CDocEventPCLRZL>(nullptr), coreOnly(10), false},
      {"PostScript, 116 bytes", std::make_unique<Otui::CDocEventPS>(nullptr), coreOnly(116), false},
      {"another signature", std::make_unique<Otui::CDocEventPCLRZL>(nullptr), foreign, true},
  };
  for (Row& row : rows) {
    const auto* devmode = reinterpret_cast<const DEVMODEW*>(row.devmode.data());
    // An offset out of reach is answered with 0. The third row has a good offset, so there the
    // signature alone decides.
    if (!row.offsetInReach) {
      EXPECT_EQ(row.object->GetPrivateDevmodeOffset(devmode), 0u) << row.name;
    }
    // The answer is left open here: whether or not the devmode is taken, no private block may be
    // found.
    row.object->TakeDevmode(devmode, row.devmode.size(), false);
    EXPECT_EQ(row.object->PrivateBlock(), nullptr) << row.name;
  }
}

TEST(DocEventEscapes, StartDocAnnouncesBeforeItFetchesAndARendererAnswerOfTheWrongSizeIsIgnored) {
  CScriptedDocEvent object(nullptr);
  const std::vector<BYTE> devmode = PlugInDevmode(0x44);
  int devmodeAnswer = static_cast<int>(devmode.size());
  // Query 3 asks for the devmode, first with no output room for its size and then with a buffer
  // for its bytes. devmodeAnswer is captured by reference, so the test can change the size later.
  object.renderer = [&](ULONG code, const std::vector<BYTE>& input, ULONG outSize, void* out) {
    if (code != Otpf::QMFESC_QUERY || FirstWord(input) != 3) return 1;
    if (outSize == 0) return devmodeAnswer;
    std::memcpy(out, devmode.data(), std::min<size_t>(outSize, devmode.size()));
    return devmodeAnswer == static_cast<int>(devmode.size()) ? static_cast<int>(outSize) : devmodeAnswer - 1;
  };
  object.Dispatch(DOCUMENTEVENT_STARTDOC, nullptr, 0, nullptr, 0, nullptr, nullptr);
  // The announcement is followed by at least the two devmode questions; the indexing below relies
  // on that.
  ASSERT_GE(object.sent.size(), 3u);
  EXPECT_EQ(object.sent[0].code, Otpf::QMFESC_DOCSTART);
  // Eight bytes: a 1, lowest byte first, and zeros.
  EXPECT_EQ(object.sent[0].input, (std::vector<BYTE>{1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(object.sent[1].code, Otpf::QMFESC_QUERY);
  EXPECT_EQ(FirstWord(object.sent[1].input), 3u);
  EXPECT_EQ(object.DevmodeCopy(), devmode);
  EXPECT_EQ(object.Phase(), Otui::kRendererAnnounced);

  // Smaller than a public devmode: not even asked for its bytes.
  devmodeAnswer = 100;
  object.sent.clear();
  object.FetchRendererDevmode(false);
  // One escape means that the size question was sent and its answer of 100 ended the matter; the
  // earlier copy stays.
  EXPECT_EQ(object.sent.size(), 1u);
  EXPECT_EQ(object.DevmodeCopy(), devmode);
}

TEST(DocEventEscapes, StartDocPostKeepsTheJobIdOfAShortInputAndFailsWhenTheRendererRefusesTheData) {
  CScriptedDocEvent object(nullptr);
  int jobDataAnswer = 1;
  // Query 2 gets eight zero bytes, other escapes succeed, and the job data gets whatever
  // jobDataAnswer holds at that moment, which the second half of the test turns into a refusal.
  object.renderer = [&](ULONG code, const std::vector<BYTE>& input, ULONG outSize, void* out) {
    if (code == Otpf::QMFESC_QUERY && FirstWord(input) == 2 && outSize == 8) {
      std::memset(out, 0, 8);
      return 8;
    }
    return code == Otpf::QMFESC_JOBDATA ? jobDataAnswer : 1;
  };
  DWORD job = 41;
  EXPECT_EQ(object.Dispatch(DOCUMENTEVENT_STARTDOCPOST, nullptr, sizeof job, &job, 0, nullptr, nullptr), 1);
  EXPECT_EQ(object.JobId(), 41u);
  EXPECT_EQ(object.Phase(), Otui::kRendererStarted);
  EXPECT_EQ(object.LastRoute(), Otui::JobDataRoute::Escape);
  // Two bytes cannot hold a job number, so the 7 must not be taken and 41 stays. The same dispatch
  // also meets the refused job data and answers -1.
  const WORD shortInput = 7;
  jobDataAnswer = -1;
  EXPECT_EQ(object.Dispatch(DOCUMENTEVENT_STARTDOCPOST, nullptr, sizeof shortInput, const_cast<WORD*>(&shortInput),
                            0, nullptr, nullptr),
            -1);
  EXPECT_EQ(object.JobId(), 41u);
}

TEST(DocEventEscapes, WithoutARendererToAnswerTheDocumentPrintsOn) {
  // The PostScript core has no rendering plug-in: nothing answers.
  Otui::CDocEventPS object(nullptr);
  DWORD job = 5;
  EXPECT_EQ(object.Dispatch(DOCUMENTEVENT_STARTDOCPOST, nullptr, sizeof job, &job, 0, nullptr, nullptr), 1);
}

TEST(DocEventEscapes, EventsWithoutWorkAnswerAsTheCoreExpects) {
  CScriptedDocEvent object(nullptr);
  const struct {
    int event;
    int answer;
  } cases[] = {{DOCUMENTEVENT_CREATEDCPOST, 1}, {DOCUMENTEVENT_RESETDCPRE, 0}, {DOCUMENTEVENT_STARTPAGE, 0},
               {DOCUMENTEVENT_ENDDOC, 1},       {DOCUMENTEVENT_ABORTDOC, 0},  {DOCUMENTEVENT_DELETEDC, 0},
               {DOCUMENTEVENT_ENDDOCPOST, 0},   {15, 0},                      {99, 0}};
  for (const auto& c : cases) EXPECT_EQ(object.Dispatch(c.event, nullptr, 0, nullptr, 0, nullptr, nullptr), c.answer);
  // None of these events may bother the renderer, for no document has been started.
  EXPECT_TRUE(object.sent.empty());
}

// The document-event fuzz target starts from a print as this object plays
// it: each step as the target reads it (the event, the input block's length
// and bytes), then each escape the object sends, in the order it sends
// them, as the renderer answered (the answer plus 0x100 as a word, then the
// bytes it gave back).
TEST(DocEventEscapes, TheFuzzSeedIsAPrintAsTheObjectPlaysIt) {
  class CTranscribed : public CScriptedDocEvent {
   public:
    using CScriptedDocEvent::CScriptedDocEvent;
    // The scripted answer comes first, because its output bytes can be written down only once they
    // are there.
    int SendEscape(ULONG code, ULONG inSize, const void* in, ULONG outSize, void* out) override {
      const int answer = CScriptedDocEvent::SendEscape(code, inSize, in, outSize, out);
      // The fuzz target takes 0x100 off again, so negative answers survive: -1 is written as 255
      // and read back as -1.
      Word(static_cast<DWORD>(answer + 0x100));
      if (out != nullptr && outSize > 0) {
        const auto* bytes = static_cast<const BYTE*>(out);
        // All of outSize is written, even after a shorter answer, because the target takes that
        // many bytes from its input for each output buffer.
        transcript.insert(transcript.end(), bytes, bytes + outSize);
      }
      return answer;
    }
    // The step is written before it is dispatched, so the escapes it causes follow it as the
    // target reads them. The length is a single byte, which limits a block to 255 bytes.
    void Step(int event, const std::vector<BYTE>& block) {
      transcript.push_back(static_cast<BYTE>(event));
      transcript.push_back(static_cast<BYTE>(block.size()));
      transcript.insert(transcript.end(), block.begin(), block.end());
      Dispatch(event, nullptr, static_cast<ULONG>(block.size()), block.empty() ? nullptr : const_cast<BYTE*>(block.data()),
               0, nullptr, nullptr);
    }
    void Word(DWORD value) {
      // Lowest byte first, whatever the machine's own order.
      for (int i = 0; i < 4; ++i) transcript.push_back(static_cast<BYTE>(value >> (8 * i)));
    }
    std::vector<BYTE> transcript;
  };
  CTranscribed object(nullptr);
  const std::vector<BYTE> devmode = PlugInDevmode(0x5A);
  // Names and values alternate, each closed by a zero. sizeof counts the literal's own terminator
  // too, which puts a second zero at the end of the list.
  const char pairs[] = "TonerSave\0On\0Duplex\0DuplexLongEdge\0";
  object.renderer = [&](ULONG code, const std::vector<BYTE>& input, ULONG outSize, void* out) {
    if (code != Otpf::QMFESC_QUERY) return 1;
    // Points to a vector that lives through this call, so nothing of it may be kept after the
    // return.
    const std::vector<BYTE>* answer = nullptr;
    std::vector<BYTE> started(8, 0);
    started[0] = 1;
    std::vector<BYTE> settings(pairs, pairs + sizeof pairs);
    switch (FirstWord(input)) {
      case Otpf::kQueryDocStart: answer = &started; break;
      case Otpf::kQueryDevmodeUnidrv: answer = &devmode; break;
      case Otpf::kQuerySettings: answer = &settings; break;
      default: return 0;
    }
    // Without output room the devmode and the settings answer their length and copy nothing.
    // Otherwise as many bytes as fit are copied and counted.
    if (outSize == 0 && answer->size() != 8) return static_cast<int>(answer->size());
    std::memcpy(out, answer->data(), std::min<size_t>(outSize, answer->size()));
    return static_cast<int>(std::min<size_t>(outSize, answer->size()));
  };
  const std::vector<BYTE> none;
  const std::vector<BYTE> job = {12, 0, 0, 0};
  object.Step(DOCUMENTEVENT_CREATEDCPRE, none);
  object.Step(DOCUMENTEVENT_CREATEDCPOST, none);
  object.Step(DOCUMENTEVENT_STARTDOC, none);
  // The job number is 12, lowest byte first; it is the only step with an input block.
  object.Step(DOCUMENTEVENT_STARTDOCPOST, job);
  for (int page = 0; page < 2; ++page) {
    object.Step(DOCUMENTEVENT_STARTPAGE, none);
    object.Step(DOCUMENTEVENT_ENDPAGE, none);
  }
  object.Step(DOCUMENTEVENT_ENDDOC, none);
  object.Step(DOCUMENTEVENT_DELETEDC, none);
  // The print went as a print goes: the devmode taken, the data sent.
  EXPECT_EQ(object.DevmodeCopy(), devmode);
  EXPECT_EQ(object.LastRoute(), Otui::JobDataRoute::Escape);
  // The transcript holds events and answers in their order, so an added, dropped or moved escape
  // changes it.
  ottest::CheckFuzzSeed("DocEvent", "print-as-played", object.transcript);
}

// The dispatcher's table and filter.

class DocEventDispatch : public ::testing::Test {
 protected:
  // Objects stay in the dispatcher's table until deleted, and a test may stop halfway. Each handle
  // used is therefore deleted, however often it was noted, and the factory is taken back so the
  // next test gets the usual objects.
  void TearDown() override {
    for (HANDLE printer : m_printers) Otui::DeleteDocEventForDC(printer);
    Otui::SetDocEventFactory(nullptr);
  }
  int Send(HANDLE printer, int event, LONG kind = kDocEventCoreUnidrv, ULONG inSize = 0, PVOID in = nullptr,
           ULONG outSize = 0, PVOID out = nullptr) {
    // Noted before the call, so the handle is cleaned up even if the dispatch goes wrong.
    m_printers.push_back(printer);
    return Otui::DispatchDocumentEvent(printer, nullptr, event, inSize, in, outSize, out, nullptr, kind);
  }
  int Create(HANDLE printer, LONG kind = kDocEventCoreUnidrv, BOOL ic = FALSE) {
    // The last field tells an information context from a device context.
    DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, nullptr, ic};
    return Send(printer, DOCUMENTEVENT_CREATEDCPRE, kind, sizeof pre, &pre);
  }
  std::vector<DWORD> Filter(LONG kind, UINT room = 15, UINT* needed = nullptr) {
    // Four words of header, the room for events, and four guard words with a known pattern. With a
    // room of 3, the guards are words 7 to 10.
    std::vector<DWORD> block(4 + room + 4, 0xEEEEEEEE);
    auto* filter = reinterpret_cast<DOCEVENT_FILTER*>(block.data());
    // The size given leaves the guard words out, so the dispatcher is told nothing of them.
    filter->cbSize = static_cast<UINT>((4 + room) * sizeof(DWORD));
    filter->cElementsAllocated = room;
    EXPECT_EQ(Send(nullptr, DOCUMENTEVENT_QUERYFILTER, kind, 0, nullptr, filter->cbSize, filter), 1);
    if (needed != nullptr) *needed = filter->cElementsNeeded;
    // Nothing past the room the core gave.
    for (size_t i = 4 + room; i < block.size(); ++i) EXPECT_EQ(block[i], 0xEEEEEEEEu);
    return std::vector<DWORD>(filter->aDocEventCall, filter->aDocEventCall + filter->cElementsReturned);
  }
  static HANDLE Handle(uintptr_t n) { return reinterpret_cast<HANDLE>(n); }
  std::vector<HANDLE> m_printers;
};

TEST_F(DocEventDispatch, TheFilterListsEachCoresEventsAndTheEscapeOnlyWhileItsMutexExists) {
  // The lists differ where the cores do their work: 6 is a page's start, for the PostScript core,
  // while 7 and 8 are a page's end and the document's end, for Unidrv.
  EXPECT_EQ(Filter(kDocEventCorePostScript), (std::vector<DWORD>{1, 4, 5, 6, 10, 13, 14}));
  EXPECT_EQ(Filter(kDocEventCoreUnidrv), (std::vector<DWORD>{1, 4, 5, 7, 8, 10, 13, 14}));
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "Local\\Mutex for DDM IF");
  ASSERT_NE(mutex, nullptr);
  // The escape event, 11, takes its place in ascending order while the mutex exists.
  EXPECT_EQ(Filter(kDocEventCorePostScript), (std::vector<DWORD>{1, 4, 5, 6, 10, 11, 13, 14}));
  // The other core's mutex does not count.
  EXPECT_EQ(Filter(kDocEventCoreUnidrv), (std::vector<DWORD>{1, 4, 5, 7, 8, 10, 13, 14}));
  // A named mutex goes with its last handle. Had the dispatcher kept one from its check, 11 would
  // still be listed below.
  CloseHandle(mutex);
  // Asking made no mutex of its own.
  EXPECT_EQ(Filter(kDocEventCorePostScript), (std::vector<DWORD>{1, 4, 5, 6, 10, 13, 14}));
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "Local\\Mutex for DDM IF"), nullptr);

  UINT needed = 0;
  // With room for three, the first three events are returned and the full count of eight is still
  // reported.
  EXPECT_EQ(Filter(kDocEventCoreUnidrv, 3, &needed), (std::vector<DWORD>{1, 4, 5}));
  EXPECT_EQ(needed, 8u);
  EXPECT_EQ(Send(nullptr, DOCUMENTEVENT_QUERYFILTER), 0);  // no block
}

TEST_F(DocEventDispatch, OneObjectPerHandleFromCreationToDeletion) {
  // The count spans the whole process, so the test compares against its value at the start.
  const size_t before = Otui::DocEventObjectCount();
  // An information context gets no object.
  EXPECT_EQ(Create(Handle(0x101), kDocEventCoreUnidrv, TRUE), 1);
  EXPECT_EQ(Otui::DocEventObjectCount(), before);
  // Only a creation event makes an object; any other on an unknown handle answers 0 and leaves the
  // table as it was.
  EXPECT_EQ(Send(Handle(0x101), DOCUMENTEVENT_ENDPAGE), 0);
  // An unknown core kind neither.
  EXPECT_EQ(Create(Handle(0x102), 2), 0);
  EXPECT_EQ(Otui::DocEventObjectCount(), before);

  EXPECT_EQ(Create(Handle(0x103)), 1);
  // A second creation on the same handle succeeds, yet the count shows a single object for it.
  EXPECT_EQ(Create(Handle(0x103)), 1);
  EXPECT_EQ(Otui::DocEventObjectCount(), before + 1);
  EXPECT_EQ(Send(Handle(0x103), 15), 0);  // events above 14 reach the object, which does not know them
  EXPECT_EQ(Send(Handle(0x104), DOCUMENTEVENT_DELETEDC), 0);
  // Deletion answers 1 only where there was an object, so repeating it gives 0.
  EXPECT_EQ(Send(Handle(0x103), DOCUMENTEVENT_DELETEDC), 1);
  EXPECT_EQ(Otui::DocEventObjectCount(), before);
  EXPECT_EQ(Send(Handle(0x103), DOCUMENTEVENT_DELETEDC), 0);
}

TEST_F(DocEventDispatch, AnExceptionInAnEventAnswersFailure) {
  // Throws from inside an event, as a failing allocation might. The exception must not leave the
  // dispatcher, whose caller expects a number.
  struct CThrowing : Otui::CDocEventPCLRZL {
    using CDocEventPCLRZL::CDocEventPCLRZL;
    int OnEndPage(ULONG, PVOID, ULONG, PVOID) override { throw std::runtime_error("page"); }
  };
  // Set ahead of the creation event, as that is when the dispatcher makes its object.
  Otui::SetDocEventFactory([](HANDLE printer, LONG) -> std::unique_ptr<CDocEvent> {
    return std::make_unique<CThrowing>(printer);
  });
  EXPECT_EQ(Create(Handle(0x201)), 1);
  EXPECT_EQ(Send(Handle(0x201), DOCUMENTEVENT_ENDPAGE), -1);
  // The failed event leaves the object in the table, so the later deletion still finds it.
  EXPECT_EQ(Send(Handle(0x201), DOCUMENTEVENT_DELETEDC), 1);
}

TEST_F(DocEventDispatch, TwoThreadsPrintingOnTwoPrintersKeepTheirObjectsApart) {
  struct CRecording : Otui::CDocEventPCLRZL {
    using CDocEventPCLRZL::CDocEventPCLRZL;
    // Answers -1 if the event reached an object made for another printer, which the printing loop
    // counts as wrong.
    int OnEndPage(ULONG, PVOID, ULONG, PVOID) override {
      ++pages;
      return Printer() == expected ? 1 : -1;
    }
    HANDLE expected = nullptr;
    int pages = 0;
  };
  Otui::SetDocEventFactory([](HANDLE printer, LONG) -> std::unique_ptr<CDocEvent> {
    auto object = std::make_unique<CRecording>(printer);
    object->expected = printer;
    return object;
  });
  // Both threads may count at once, so the counter is atomic.
  std::atomic<int> wrong{0};
  // Calls the dispatcher directly and not through Send, which adds to m_printers without a lock;
  // two threads doing that at once would be a data race.
  auto print = [&](HANDLE printer) {
    // Each round creates and deletes its object, so the table changes under the other thread's
    // events: 50 rounds of 4 pages on 2 threads make 400 checked answers.
    for (int round = 0; round < 50; ++round) {
      DOCEVENT_CREATEDCPRE pre{nullptr, nullptr, nullptr, FALSE};
      Otui::DispatchDocumentEvent(printer, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, 0, nullptr, nullptr,
                                  kDocEventCoreUnidrv);
      for (int page = 0; page < 4; ++page)
        if (Otui::DispatchDocumentEvent(printer, nullptr, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr, nullptr,
                                        kDocEventCoreUnidrv) != 1)
          ++wrong;
      Otui::DispatchDocumentEvent(printer, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr, nullptr,
                                  kDocEventCoreUnidrv);
    }
  };
  std::thread first(print, Handle(0x301));
  std::thread second(print, Handle(0x302));
  // Both threads have to be finished before the counter is read and before the lambda they share
  // goes out of scope.
  first.join();
  second.join();
  EXPECT_EQ(wrong.load(), 0);
  // The last round deleted its object, so a page's end on this handle finds nothing and answers 0.
  EXPECT_EQ(Send(Handle(0x301), DOCUMENTEVENT_ENDPAGE), 0);
}

}  // namespace
