#pragma once

#include <torch/script.h>

/**
    Builds the stand-in networks of the model container with the runtime itself:
    TorchScript source compiled in place, constants as buffers and attributes.
    Nothing is trained and nothing is downloaded; each module only meets the call
    contract that the engine relies on for its slot.

    - generators (slots 0 to 12 and 14 to 17): a synthesised one-shot of the slot's
      instrument, shaped by the latent, returned as its short-time spectrum;
    - mel denoiser (slot 13): a local Wiener estimate of the noise in its input;
    - vocoder (slot 18): log-mel back to audio through the mel bank's pseudo-inverse
      and Griffin-Lim.

    Single-threaded tool code.
*/
class StandInModules
{
public:
    static constexpr int NUM_SLOTS = 19;

    /** The module for one slot of the container. */
    static torch::jit::Module make (int slot);

    /** The module serialised as a TorchScript archive. */
    static std::string archive (torch::jit::Module& module);

private:
    static torch::jit::Module emptyModule (const std::string& name);
    static torch::jit::Module generator (int slot);
    static torch::jit::Module denoiser();
    static torch::jit::Module vocoder();
};
