#pragma once
// Stand-in only: the calls a stand-in function records in place of what
// Windows would start or show, kept for the process and read by tests.

#include <mutex>
#include <utility>
#include <vector>

#include "pal/base/immortal.h"

namespace pal::detail {

template <class Call>
class CallRecorder {
 public:
  static CallRecorder& Get() {
    static Immortal<CallRecorder> recorder;
    return recorder.Get();
  }
  void Add(Call call) {
    std::lock_guard guard(m_lock);
    m_calls.push_back(std::move(call));
  }
  std::vector<Call> Calls() {
    std::lock_guard guard(m_lock);
    return m_calls;
  }
  void Clear() {
    std::lock_guard guard(m_lock);
    m_calls.clear();
  }

 private:
  friend class Immortal<CallRecorder>;
  CallRecorder() = default;
  std::mutex m_lock;
  std::vector<Call> m_calls;
};

}  // namespace pal::detail
