#pragma once
// The texts that the readers of the CANopen parameter files report.

inline constexpr char k_FailedReading[] = "Failed Reading Parameter!";
inline constexpr char k_InternalError[] = "Internal Error!";
inline constexpr char k_DuplicateObject[] = "Object Defined Twice!";
