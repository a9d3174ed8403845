#pragma once

// The mouse authentication secrets every test and benchmark configures:
// made-up values, read by the program and by the simulated mouse alike.
namespace TestAuthentication {
inline constexpr char kTable[] = "0x9E3779B9,0x7F4A7C15,0x85EBCA6B,0xC2B2AE35,0x27D4EB2F,0x165667B1,0xD3A2646C,"
                                 "0xFD7046C5,0xB55A4F09,0x0A1B2C3D,0x4E5F6071,0x8293A4B5,0xC6D7E8F9,0x13579BDF,"
                                 "0x2468ACE0,0xDEADBEEF";
inline constexpr char kModulus[] = "97";
} // namespace TestAuthentication
