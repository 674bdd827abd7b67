#pragma once

// The moves of an order after it was placed, and complaints about an order. Free functions so
// that a shared route (POST /reports also takes message reports) can hand over to them.

#include "json_answers.h"

namespace yvn::dev {

struct ApiRequest;
struct ServerContext;

// POST /orders/<id>/transition: accept, start, or cancel a pending order.
Reply transitionOrder(const ServerContext& context, const ApiRequest& request);
// POST /orders/<id>/request: ask the other side to accept a delivery or a cancellation.
Reply requestOnOrder(const ServerContext& context, const ApiRequest& request);
// POST /orders/<id>/decision: accept or reject the other side's pending request.
Reply decideOnOrder(const ServerContext& context, const ApiRequest& request);
// POST /reports with an `order_id`: one party complains about the other.
Reply orderComplaint(const ServerContext& context, const ApiRequest& request);

} // namespace yvn::dev
