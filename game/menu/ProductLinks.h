#pragma once

// Where the game sends players who want to rate it or write to its makers.
namespace product {
inline constexpr const char* FEEDBACK_ADDRESS = "feedback@tovrel.app";
inline constexpr const char* FEEDBACK_SUBJECT = "Tovrel - Feedback";
inline constexpr const char* ANDROID_LISTING = "https://tovrel.app/listing/android";
inline constexpr const char* IOS_LISTING = "https://tovrel.app/listing/ios";
}  // namespace product
