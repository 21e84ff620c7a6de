#pragma once

#include <map>
#include <string>
#include <string_view>

// The instructions given to a text-generation model, with placeholders
// written "{{" + KEY + "}}" (KEY in capitals and underscores), and the one
// way to fill them.
namespace vondrel::PromptTemplates {

// Placeholders: TEMPLATE_NAME, TEMPLATE_STRUCTURE, RAW_NOTES, TRANSCRIPT, DICTIONARY.
extern const std::string_view enhanceNotes;
// TRANSCRIPT, QUERY.
extern const std::string_view meetingQA;
// TRANSCRIPTS, QUERY.
extern const std::string_view crossMeetingQA;
// CONTEXT, QUERY.
extern const std::string_view ragQA;
// TRANSCRIPT.
extern const std::string_view speakerNames;
// STYLE_PROFILE, ATTENDEES, TITLE, TRANSCRIPT, NOTES.
extern const std::string_view followUpEmail;
// TRANSCRIPT.
extern const std::string_view titleSuggestion;
// RECIPE_PROMPT, TRANSCRIPT, NOTES.
extern const std::string_view recipe;
// MEETING_TITLE, ATTENDEES, TODAY, PAST_MEETINGS.
extern const std::string_view meetingBrief;
// TRANSCRIPT.
extern const std::string_view liveInsights;

// The template with every placeholder whose KEY is in `values` replaced by
// its value, literally and case-sensitively. One pass over the template:
// inserted values are never searched again, so a value that holds a
// placeholder (a transcript quoting "{{QUERY}}") goes in as it is. Unknown
// placeholders stay, braces included.
std::string fill(std::string_view templateText, const std::map<std::string, std::string>& values);

} // namespace vondrel::PromptTemplates
