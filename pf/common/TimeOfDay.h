#pragma once

// A time of day as the settings and the device data store it in one number:
// the hour in the high byte, the minute in the low one (09:30 is 2334).
namespace Otpf {

inline int TimeValue(int hour, int minute) { return hour * 256 + (minute & 0xFF); }
inline int TimeHour(int value) { return (value >> 8) & 0xFF; }
inline int TimeMinute(int value) { return value & 0xFF; }

}  // namespace Otpf
