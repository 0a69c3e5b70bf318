// Staff chat routes: both need a valid session token in "X-MD-Session".

#include "LiveHub.h"
#include "PagingServer.h"

namespace mendora::server {

namespace {
// Serves the chat history of the signed-in user and accepts new messages, either for one person or
// for everyone. Both handlers first get the user from the session, so reader and sender are never
// taken from the request body.
constexpr int kMaxChat = 2000;
}

void PagingServer::addChatRoutes() {
    route("GET", "/chat/history", Access::SignedIn, [this](Request &req) {
        // Needed besides the route's access level, which may let in clients without a token.
        const User me = requireSession(req);
        const int limit = queryLimit(req, 200, 1000);
        Json list = Json::array();
        for (const ChatMessage &m : m_store->chatFor(me.id, limit))
            list.push_back(chatJson(m));
        return Reply{200, list};
    });

    route("POST", "/chat/send", Access::SignedIn, [this](Request &req) {
        const User me = requireSession(req);
        const Json body = parseObject(req.body);
        const QString message = reqString(body, "message").trimmed();
        // Counted in characters as people count them (code points): an emoji is one, not two.
        if (message.isEmpty() || message.toUcs4().size() > kMaxChat)
            throw HttpError(400, QStringLiteral("A message needs 1 to %1 characters").arg(kMaxChat));
        // Left out means 0, for everyone. A negative id gets a 400, and a positive one must belong
        // to a known user or gets a 404.
        const qint64 recipient = optInt(body, "recipient_user_id").value_or(0);
        if (recipient < 0)
            throw HttpError(400,
                            QStringLiteral("\"recipient_user_id\" must be a user id, or 0 for everyone"));
        if (recipient > 0 && !m_store->user(recipient))
            throw HttpError(404, QStringLiteral("Unknown user %1").arg(recipient));
        const ChatMessage msg = postChat(me, message, recipient);
        return Reply{200, chatJson(msg)};
    });
}

} // namespace mendora::server
