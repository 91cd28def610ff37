#pragma once

// The runtime's headers are heavy: include this only where the networks are loaded or called.
#include <torch/script.h>

#include "Model.h"

#include <optional>

/**
    The networks of the model container, module i being the i-th archive.
    An entry without a value is a module that the container did not provide.

    Written by the "model" thread only; read by generations after that thread ended.
*/
class ModelModules
{
public:
    std::optional<torch::jit::Module> modules[Model::NUM_MODULES];

    /** Keeps the thread that constructs the singleton in inference mode while it lives. */
    c10::InferenceMode inferenceMode;
};
