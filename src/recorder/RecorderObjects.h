/*
 * Constants only: each WORD is the index half of an object address, and the sub-index is given
 * separately. The indices run without a gap from 0x2010 to 0x201B.
 */
#pragma once
// The indices of the data recorder's objects in the device's object dictionary.

#include "platform/Types.h"

inline constexpr WORD k_Control = 0x2010;
inline constexpr WORD k_TriggerWord = 0x2011;
inline constexpr WORD k_SamplingPeriod = 0x2012;
inline constexpr WORD k_PrecedingSamples = 0x2013;
inline constexpr WORD k_ActiveChannels = 0x2014;
inline constexpr WORD k_ChannelIndex = 0x2015;
inline constexpr WORD k_ChannelSubIndex = 0x2016;
inline constexpr WORD k_RecorderStatus = 0x2017;
inline constexpr WORD k_SamplesPerChannel = 0x2018;
inline constexpr WORD k_RecordedSamples = 0x2019;
inline constexpr WORD k_StartOffset = 0x201A;
inline constexpr WORD k_Buffer = 0x201B;
