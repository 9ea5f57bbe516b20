#pragma once
// The texts that the readers and writers of the CANopen parameter files report.

inline constexpr char k_FailedReading[] = "Failed Reading Parameter!";
inline constexpr char k_InternalError[] = "Internal Error!";
inline constexpr char k_DuplicateObject[] = "Object Defined Twice!";
inline constexpr char k_ValueNotExported[] = "Value not exported: the file would not read it back unchanged!";
