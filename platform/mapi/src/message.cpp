/*
 * Turns MessageParts into the bytes of a MIME message by building a tree of GMime objects and
 * writing it to a memory stream. build_message sets the headers first, then attaches either the
 * note alone or a multipart with the note followed by the files, and serialises last. The part
 * helpers return a new reference that the caller must own. Ref drops that reference at scope end,
 * which is right because GMime containers take references of their own.
 */
#include "message.hpp"

#include <mutex>

#include <gmime/gmime.h>

namespace mapi {

namespace {

// Owns one reference of a GObject.
template <typename T> class Ref {
public:
    // Takes over the reference the caller holds and adds none, so the result of a GMime
    // constructor can be passed straight in.
    explicit Ref(T *p = nullptr) : p_(p) {}
    ~Ref() {
        if (p_) g_object_unref(p_);
    }
    // A copy would release the same reference twice.
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    T *get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T *p_;
};

void init_gmime() {
    static std::once_flag once;
    // Concurrent first callers wait here until g_mime_init has finished.
    std::call_once(once, [] { g_mime_init(); });
}

GMimeAddressType address_type(RecipientKind k) {
    switch (k) {
    case RecipientKind::cc:
        return GMIME_ADDRESS_TYPE_CC;
    case RecipientKind::bcc:
        return GMIME_ADDRESS_TYPE_BCC;
    case RecipientKind::to:
        break;
    }
    return GMIME_ADDRESS_TYPE_TO;
}

std::string domain_of(const std::string &address) {
    const size_t at = address.rfind('@');
    return at == std::string::npos ? std::string("localhost") : address.substr(at + 1);
}

GMimeObject *text_part(const std::string &body) {
    GMimeTextPart *part = g_mime_text_part_new_with_subtype("plain");
    // Chooses us-ascii when it can, else UTF-8, and records it as charset.
    g_mime_text_part_set_text(part, body.c_str());
    GMimePart *p = GMIME_PART(part);
    // The choice is made by scanning the content, so the text must be set before this call.
    g_mime_part_set_content_encoding(p, g_mime_part_get_best_content_encoding(p, GMIME_ENCODING_CONSTRAINT_7BIT));
    return GMIME_OBJECT(part);
}

GMimeObject *file_part(const Attachment &a) {
    GMimePart *part = g_mime_part_new_with_type("application", "octet-stream");
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(a.data.data(), a.data.size()));
    // DEFAULT says the stream holds raw bytes; the base64 set on the part below is applied when
    // the message is written.
    Ref<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.get(), GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, content.get());
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    // Setting a file name also creates an attachment disposition; a nameless file needs the
    // disposition set by itself.
    if (!a.name.empty()) g_mime_part_set_filename(part, a.name.c_str());
    else g_mime_object_set_disposition(GMIME_OBJECT(part), GMIME_DISPOSITION_ATTACHMENT);
    return GMIME_OBJECT(part);
}

} // namespace

// Assigns out only after a successful write, so on false it keeps its former content.
bool build_message(const MessageParts &parts, std::string &out) {
    init_gmime();
    Ref<GMimeMessage> msg(g_mime_message_new(TRUE));
    if (!msg) return false;

    GDateTime *now = g_date_time_new_now_local();
    g_mime_message_set_date(msg.get(), now);
    g_date_time_unref(now);

    char *id = g_mime_utils_generate_message_id(domain_of(parts.from_address).c_str());
    g_mime_message_set_message_id(msg.get(), id);
    g_free(id);

    // A null name makes GMime write the bare address.
    g_mime_message_add_mailbox(msg.get(), GMIME_ADDRESS_TYPE_FROM,
                               parts.from_display.empty() ? nullptr : parts.from_display.c_str(),
                               parts.from_address.c_str());
    for (const auto &r : parts.recipients) {
        // Bcc recipients travel in the envelope only.
        if (r.kind == RecipientKind::bcc) continue;
        g_mime_message_add_mailbox(msg.get(), address_type(r.kind), r.display.empty() ? nullptr : r.display.c_str(),
                                   r.address.c_str());
    }
    g_mime_message_set_subject(msg.get(), parts.subject.c_str(), "utf-8");

    Ref<GMimeObject> body(text_part(parts.body));
    if (parts.attachments.empty()) {
        g_mime_message_set_mime_part(msg.get(), body.get());
    } else {
        Ref<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        // The note goes in before the files, since parts are written in the order they are added.
        g_mime_multipart_add(mixed.get(), body.get());
        for (const auto &a : parts.attachments) {
            Ref<GMimeObject> file(file_part(a));
            g_mime_multipart_add(mixed.get(), file.get());
        }
        g_mime_message_set_mime_part(msg.get(), GMIME_OBJECT(mixed.get()));
    }

    GMimeFormatOptions *options = g_mime_format_options_new();
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    g_mime_format_options_set_param_encoding_method(options, GMIME_PARAM_ENCODING_METHOD_RFC2231);
    Ref<GMimeStream> stream(g_mime_stream_mem_new());
    const ssize_t n = g_mime_object_write_to_stream(GMIME_OBJECT(msg.get()), options, stream.get());
    g_mime_format_options_free(options);
    if (n < 0) return false;
    // The array belongs to the stream, so its bytes are copied while stream is still in scope.
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.get()));
    out.assign(reinterpret_cast<const char *>(bytes->data), bytes->len);
    return true;
}

} // namespace mapi
