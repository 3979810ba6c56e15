#pragma once

// The exit statuses of stompdeck-cli; scripts rely on them, so they never change meaning.
namespace Stompdeck::Cli::Exit
{
inline constexpr int ok = 0;
inline constexpr int failed = 1;           // refused, not completed, or back on another version
inline constexpr int usage = 2;            // bad usage: unknown command or option, bad value
inline constexpr int noSuchPedal = 3;      // no pedal plugged in, or none matches --pedal
inline constexpr int noAnswer = 4;         // the pedal stopped answering (or never answered)
inline constexpr int checksum = 5;         // a checksum refusal: a download that did not match
inline constexpr int cloudUnreachable = 6; // the cloud service could not be reached or used
inline constexpr int badFile = 7;          // a file missing, unreadable, of the wrong shape or model
inline constexpr int permission = 8;       // no access to the MIDI sequencer (the audio group)
inline constexpr int notDone = 9;          // not confirmed, or an older version without --allow-older
inline constexpr int interrupted = 130;    // Ctrl-C or SIGTERM: 128 + SIGINT, as shells report it
} // namespace Stompdeck::Cli::Exit
