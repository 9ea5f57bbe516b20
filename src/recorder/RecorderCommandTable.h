#pragma once
// The recorder commands that only carry their arguments to the drive and back, one row each:
// the method's name, the command id, the arguments between the stack and pErrorCode as (type,
// name) pairs, and which parameter or return parameter each fills with how many bytes
// (core/CommandFrame.h). The manager's methods are made from these rows; the recorder exports
// forward to them.

#include "core/TableRows.h"

#define ZUNA_RECORDER_COMMANDS(X) \
    X(SetRecorderParameter, 0x20000, \
      ((WORD, samplingPeriod), (WORD, precedingSamples)), \
      In<0, 2>(samplingPeriod), In<1, 2>(precedingSamples)) \
    X(GetRecorderParameter, 0x20001, \
      ((WORD*, pSamplingPeriod), (WORD*, pPrecedingSamples)), \
      Out<0, 2>(pSamplingPeriod), Out<1, 2>(pPrecedingSamples)) \
    X(EnableTrigger, 0x20002, \
      ((BYTE, triggerType)), \
      In<0, 1>(triggerType)) \
    X(DisableAllTriggers, 0x20003, \
      ()) \
    X(DeactivateAllChannels, 0x20005, \
      ()) \
    X(StartRecorder, 0x20010, \
      ()) \
    X(StopRecorder, 0x20011, \
      ()) \
    X(ForceTrigger, 0x20012, \
      ()) \
    X(IsRecorderRunning, 0x20013, \
      ((BOOL*, pRunning)), \
      Out<0, 4>(pRunning)) \
    X(IsRecorderTriggered, 0x20014, \
      ((BOOL*, pTriggered)), \
      Out<0, 4>(pTriggered)) \
    X(ReadChannelVectorSize, 0x20020, \
      ((DWORD*, pVectorSize)), \
      Out<0, 4>(pVectorSize)) \
    X(ReadDataBuffer, 0x20030, \
      ((BYTE*, pDataBuffer), (DWORD, bufferSizeToRead), (DWORD*, pBufferSizeRead), \
       (WORD*, pVectorStartOffset), (WORD*, pMaxNbOfSamples), (WORD*, pNbOfRecordedSamples)), \
      In<0, 4>(bufferSizeToRead), OutBytes<0>(pDataBuffer, bufferSizeToRead), \
      Out<1, 4>(pBufferSizeRead), Out<2, 2>(pVectorStartOffset), Out<3, 2>(pMaxNbOfSamples), \
      Out<4, 2>(pNbOfRecordedSamples))

