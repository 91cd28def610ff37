#pragma once

#include "engine/ModelModules.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>

/**
    Small networks written in TorchScript for tests that need to know exactly what
    a module returns or how often it was called, and a way to put one into the
    model's slots for the length of a test. Test's main thread.
*/
namespace scripted
{
    /** A module whose forward (any inputs) counts its calls in the attribute "calls"
        and runs the given TorchScript body, which may use self.value (a buffer) and
        self.steps (a list of integers, empty at first). */
    torch::jit::Module module (const std::string& forwardSignature, const std::string& body,
                               const torch::Tensor& value = torch::zeros ({ 1 }));

    /** A module that works for a while (matrix products, some hundred milliseconds)
        before it returns the TorchScript expression result, so that a test can act
        while a pad is busy. The expression may use self.value and the busy work's a. */
    torch::jit::Module slowModule (const std::string& result, const torch::Tensor& value = torch::zeros ({ 1 }));

    /** A generator that always returns the given spectrum. */
    torch::jit::Module constantGenerator (const torch::Tensor& spectrum);

    /** How often the module's forward ran. */
    int calls (const torch::jit::Module& module);

    /** The [1, 2, N/2, 64] spectrum that the generation pipeline turns back into the
        signal (N + 16128 samples), whose sound starts at N/2 + 512. */
    torch::Tensor spectrumOf (const std::vector<float>& signal, int fftSize);

    /** A smooth 1 kHz hit of the given peak, starting where the trimmed result starts. */
    std::vector<float> hit (int fftSize, float peak);

    /** Puts a module (or nothing) into one slot of the loaded model and restores the
        slot's old content when it goes. */
    class ScopedModule
    {
    public:
        ScopedModule (int slot, std::optional<torch::jit::Module> replacement);
        ~ScopedModule();

    private:
        int slot;
        std::optional<torch::jit::Module> previous;
    };
}
