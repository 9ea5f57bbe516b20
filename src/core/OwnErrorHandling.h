#pragma once
// A layer object's own error handling: a new one, whose errors name the object's layer and
// producer name.

#include <memory>
#include <string>

#include "core/ErrorInfo.h"

// Replaces *pHandling; whether the producer was taken.
inline BOOL NewOwnErrorHandling(std::unique_ptr<CErrorHandling>* pHandling, LayerId layer,
                                const std::string& producerName)
{
    *pHandling = std::make_unique<CErrorHandling>();
    CErrorProducer producer;
    producer.Init(layer, producerName);
    return (*pHandling)->SetErrorProducer(&producer);
}
