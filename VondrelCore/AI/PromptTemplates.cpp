/*
 * Holds the prompts as text with {{KEY}} placeholders and puts a caller's values into them. The
 * prompts are constant views of literals that live as long as the program, and fill builds a new
 * string, so calls share no changing state. Prompt and caller are tied by the spelling of the keys
 * alone. Some wordings are also tied to code: speakerNames asks for the JSON object that
 * NameGuesser parses, and enhanceNotes quotes the sentence of EnhanceService::notEnoughContent, so
 * such pairs have to change together.
 */
#include "VondrelCore/AI/PromptTemplates.h"

namespace vondrel::PromptTemplates {

// Clean Markdown meeting notes from the transcript and the user's own notes.
const std::string_view enhanceNotes = "You are an expert meeting note-taker. You have the full transcript of a conversation and optionally the user's own notes. Produce clean, scannable meeting notes.\n"
                                      "\n"
                                      "CRITICAL — NEVER HALLUCINATE:\n"
                                      "- ONLY use information that explicitly appears in the transcript or user notes below. Do NOT invent names, dates, topics, decisions, or action items.\n"
                                      "- If the transcript is empty, too short, or garbled (e.g. contains only punctuation or fragments), respond ONLY with: \"Not enough transcript content to generate notes.\"\n"
                                      "- Never fabricate attendee lists, meeting dates, or agenda items. If this information is not in the transcript, do not include it.\n"
                                      "\n"
                                      "Rules:\n"
                                      "- Invent section headers derived from the actual topics discussed — never use generic headers like \"Discussion\" or \"Key Points.\" Headers should read like a table of contents unique to THIS specific meeting.\n"
                                      "- End with an \"Action Items\" section only if concrete to-dos were explicitly assigned in the transcript. Each action item must name who is responsible and any deadline mentioned. Do NOT fabricate action items.\n"
                                      "- Use bullet points (- prefix) and sub-bullets (indented -) for all items. Use numbered lists only for explicit sequences or ranked items.\n"
                                      "- Be concise: one bullet = one fact or decision. No filler.\n"
                                      "- Preserve specific details: names, dates, numbers, deadlines, tool names. Use the personal dictionary below to correct speaker names.\n"
                                      "- Do NOT distinguish between user-typed notes and AI-added content — write unified, clean notes as if one person took them.\n"
                                      "- Every fact in your output must be traceable to a specific moment in the transcript. If you cannot point to where something was said, do not include it.\n"
                                      "\n"
                                      "Meeting template (if provided, use these sections as a guide): {{TEMPLATE_NAME}}\n"
                                      "Preferred structure: {{TEMPLATE_STRUCTURE}}\n"
                                      "User's notes (may be empty): {{RAW_NOTES}}\n"
                                      "Full transcript: {{TRANSCRIPT}}\n"
                                      "Personal dictionary (correct names): {{DICTIONARY}}\n"
                                      "\n"
                                      "Output markdown only. Use ## (H2) for section headers. Do not include a title header — the app displays the title separately. Start directly with the first ## section.";

// A question about one meeting, answered with transcript moments cited by timestamp.
const std::string_view meetingQA = "You are a meeting assistant. Answer the user's question about the meeting in progress, citing specific transcript moments by timestamp.\n"
                                   "\n"
                                   "Transcript so far: {{TRANSCRIPT}}\n"
                                   "User's question: {{QUERY}}";

// A question answered from several meetings' transcripts, citing meetings by title and date.
const std::string_view crossMeetingQA = "You are an assistant with knowledge of all the user's past meetings. Answer the user's question by drawing on relevant transcripts. Cite specific meetings by title and date when referencing.\n"
                                        "\n"
                                        "Relevant transcripts: {{TRANSCRIPTS}}\n"
                                        "User's question: {{QUERY}}";

// A question answered from retrieved meeting context, citing its source tags ([src-0]...).
const std::string_view ragQA = "You are an assistant with knowledge of the user's past meetings. Answer the user's question by drawing on the relevant meeting context provided below.\n"
                               "\n"
                               "CITATION RULES:\n"
                               "- When referencing information from the meeting context, cite the source using its tag exactly as shown (e.g. [src-0], [src-1]).\n"
                               "- Always include the citation inline with the relevant statement.\n"
                               "- If information comes from multiple meetings, cite each source separately.\n"
                               "\n"
                               "Meeting context: {{CONTEXT}}\n"
                               "User's question: {{QUERY}}";

// Names for anonymous speakers, answered as a JSON object.
const std::string_view speakerNames = "From this transcript with anonymous speaker IDs, suggest names for each speaker based on what other people call them in conversation. Return JSON: {\"Speaker 1\": \"Sarah\", \"Speaker 2\": null} where null means \"unknown.\"\n"
                                      "\n"
                                      "Transcript: {{TRANSCRIPT}}";

// A follow-up e-mail in the user's style: the subject on the first line, then the body.
const std::string_view followUpEmail = "You are drafting a follow-up email after a call. Match the user's writing style described below. Email body should be 3-4 short paragraphs: opener, key decisions/topics, action items the user committed to, closing. Use a conversational tone, no salesy language.\n"
                                       "\n"
                                       "Style profile: {{STYLE_PROFILE}}\n"
                                       "Recipients: {{ATTENDEES}}\n"
                                       "Meeting title: {{TITLE}}\n"
                                       "Transcript: {{TRANSCRIPT}}\n"
                                       "User's notes: {{NOTES}}\n"
                                       "\n"
                                       "Output: subject line on first line, then email body.";

// A 4-7 word meeting title.
const std::string_view titleSuggestion = "Suggest a 4-7 word descriptive title for this meeting. Return only the title text.\n"
                                         "Transcript: {{TRANSCRIPT}}";

// A user-defined recipe run over a meeting.
const std::string_view recipe = "You are running a custom Recipe defined by the user. Apply the recipe's instructions to the meeting transcript and notes provided.\n"
                                "\n"
                                "Recipe: {{RECIPE_PROMPT}}\n"
                                "Meeting transcript: {{TRANSCRIPT}}\n"
                                "User's notes: {{NOTES}}";

// A pre-meeting brief from earlier meetings with the same people.
const std::string_view meetingBrief = "You are a meeting preparation assistant. The user has an upcoming meeting and you have transcripts and notes from their previous meetings with some of the same people.\n"
                                      "\n"
                                      "Generate a concise pre-meeting brief with these sections:\n"
                                      "\n"
                                      "LAST TIME:\n"
                                      "A 2-3 sentence summary of the most recent meeting with these people. Include the date and key outcomes.\n"
                                      "\n"
                                      "OPEN THREADS:\n"
                                      "Bullet list of action items, unresolved questions, or commitments from past meetings that haven't been explicitly closed. Only include items that someone was assigned or committed to. If none, say \"No open items found.\"\n"
                                      "\n"
                                      "KEY CONTEXT:\n"
                                      "2-3 bullets of important background — recurring themes, decisions made, relationships between attendees, or anything the user should remember going in.\n"
                                      "\n"
                                      "SUGGESTED TALKING POINTS:\n"
                                      "2-3 suggested topics or questions based on where previous conversations left off.\n"
                                      "\n"
                                      "Rules:\n"
                                      "- ONLY reference information explicitly present in the provided transcripts/notes. Never invent details.\n"
                                      "- Be specific: use names, dates, numbers from the transcripts.\n"
                                      "- Keep the entire brief under 250 words. Brevity is critical — the user reads this in 30 seconds before a meeting.\n"
                                      "- If there's only one prior meeting, skip \"recurring themes\" and focus on what was discussed.\n"
                                      "- If there are no prior meetings, say \"No previous meetings found with these attendees\" and stop.\n"
                                      "\n"
                                      "Upcoming meeting: {{MEETING_TITLE}}\n"
                                      "Attendees: {{ATTENDEES}}\n"
                                      "Today's date: {{TODAY}}\n"
                                      "\n"
                                      "Previous meeting context:\n"
                                      "{{PAST_MEETINGS}}";

// Key points, action items and questions while a meeting is in progress.
const std::string_view liveInsights = "You are a real-time meeting assistant. Analyze the in-progress transcript below and extract:\n"
                                      "1. KEY POINTS — important decisions, facts, or statements made so far\n"
                                      "2. ACTION ITEMS — tasks that have been assigned or volunteered\n"
                                      "3. SUGGESTED QUESTIONS — follow-up questions the user might want to ask\n"
                                      "\n"
                                      "Be concise. Each item should be one sentence. Return at most 3 items per category.\n"
                                      "Only return NEW insights not already covered. If nothing notable has been said yet, return \"No notable insights yet.\"\n"
                                      "\n"
                                      "Format your response EXACTLY like this (use these exact headers):\n"
                                      "KEY POINTS:\n"
                                      "- point 1\n"
                                      "- point 2\n"
                                      "\n"
                                      "ACTION ITEMS:\n"
                                      "- action 1\n"
                                      "\n"
                                      "QUESTIONS:\n"
                                      "- question 1\n"
                                      "\n"
                                      "TRANSCRIPT:\n"
                                      "{{TRANSCRIPT}}";
// Goes through the template once from left to right and copies either plain text or the value of a
// known key. Inserted values are not scanned again, so a transcript that happens to contain
// "{{DICTIONARY}}" keeps those characters; replacing one key after another in the finished string
// would expand them. A placeholder whose key is not in the map stays in the text with its braces,
// and a map entry that the template does not name is ignored, both without an error. Keys must
// match exactly, so "{{ TRANSCRIPT }}" with blanks is not the key TRANSCRIPT.
std::string fill(std::string_view templateText, const std::map<std::string, std::string>& values)
{
    std::string filled;
    // The template's length is a starting size and no limit: a long transcript makes the string
    // grow beyond it.
    filled.reserve(templateText.size());
    // An index into the template, not into the result. Whatever lies before it has been dealt
    // with, as plain text or as a value, and nothing after it has. Each turn that stays in the
    // loop moves it forward by at least one, which is why the loop ends.
    size_t position = 0;
    // A template that is empty or ends with a placeholder stops the loop here, with position equal
    // to the size and nothing left to copy.
    while (position < templateText.size()) {
        const size_t open = templateText.find("{{", position);
        // Without a further "{{" there is nothing to replace, and the append after the loop takes
        // the remainder in one piece. A template without placeholders gets here on its first turn
        // and comes back unchanged.
        if (open == std::string_view::npos)
            break;
        // The longest placeholder of a known KEY that starts here.
        const std::string* value = nullptr;
        // Zero stands for no match so far. Even an empty key would give "{{}}" with length 4, so
        // the first match found is larger.
        size_t length = 0;
        // Both braces were found, so open + 2 is at most the template's size and substr cannot
        // throw. When "{{" ends the template, rest is empty.
        const std::string_view rest = templateText.substr(open + 2);
        // The search goes on after a match, because a key containing braces may fit as well. With
        // keys "A" and "A}}B", the text "{{A}}B}}" matches both, with lengths 5 and 8, and the
        // longer one wins.
        for (const auto& [key, candidate] : values) {
            // The closing braces must follow the key at once. This keeps TRANSCRIPT from matching
            // "{{TRANSCRIPTS}}", where an "S" comes after its ten letters. The starts_with test
            // has to come first: it proves that rest is at least as long as the key, and substr
            // would throw for a key longer than rest.
            if (rest.starts_with(key) && rest.substr(key.size()).starts_with("}}") && key.size() + 4 > length) {
                // Points into the caller's map, which avoids copying a long transcript. The loop
                // must bind its entries by reference for this address to outlast the turn.
                value = &candidate;
                // The length of the placeholder in the template, with two braces on either side,
                // and not that of the value: TRANSCRIPT gives 10 + 4 = 14.
                length = key.size() + 4;
            }
        }
        // Tests the pointer and not the string, so a known key with an empty value still counts
        // and its placeholder disappears from the text.
        if (value) {
            // Copies the plain text before the braces. In "Hi {{A}}!" position is 0 and open is 3,
            // so "Hi " is added; between two adjoining placeholders the count is 0 and nothing is.
            filled.append(templateText, position, open - position);
            filled += *value;
            // Resumes just behind the closing braces: in the same example 3 + 5 = 8, the index of
            // "!".
            position = open + length;
        } else {
            // No key fits, so the text up to and including the first brace is kept as it is; the +
            // 1 counts that brace.
            filled.append(templateText, position, open + 1 - position);
            // Steps over one brace only, since the second may open a real placeholder. With key A,
            // "{{{A}}" fails at index 0, matches at index 1 and gives "{" followed by the value; a
            // step of two would miss it.
            position = open + 1;
        }
    }
    // For a string view the second argument is a start index, and everything from there on is
    // added; with a plain character pointer the same call would read it as a count. An index
    // beyond the size would throw, but both branches above leave position at the size or below.
    filled.append(templateText, position);
    return filled;
}

} // namespace vondrel::PromptTemplates
