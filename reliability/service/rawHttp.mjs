// Requests written byte by byte on a plain socket, for what fetch will not send: bytes that no
// header may hold, bodies far past the limit, chunked floods. The body stops going out as soon
// as the service answers or closes.
import { connect } from "node:net";

/**
 * Sends `head` (request line and headers, without the blank line) and then the body pieces
 * `nextPiece()` gives until it answers null. Resolves the answer's status (0 when the service
 * closed without one) and how many body bytes went out.
 */
export function rawRequest(port, head, nextPiece = () => null) {
  return new Promise((done) => {
    const socket = connect(port, "127.0.0.1");
    let answer = "";
    let sent = 0;
    let finished = false;
    const finish = () => {
      if (finished) return;
      finished = true;
      socket.destroy();
      const status = /^HTTP\/1\.[01] (\d{3})/.exec(answer);
      done({ status: status ? Number(status[1]) : 0, sent });
    };
    const pump = () => {
      while (!finished) {
        const piece = nextPiece();
        if (piece === null) return;
        sent += piece.length;
        if (!socket.write(piece)) {
          socket.once("drain", pump);
          return;
        }
      }
    };
    socket.on("connect", () => {
      socket.write(`${head}\r\n\r\n`, "latin1");
      pump();
    });
    socket.on("data", (chunk) => {
      answer += chunk.toString("latin1");
      if (answer.includes("\r\n\r\n")) finish();
    });
    socket.on("error", finish);
    socket.on("close", finish);
  });
}

/** Pieces of one buffer, `count` times over, as chunked transfer encoding frames them, then the end. */
export function chunkedPieces(piece, count) {
  const frame = Buffer.concat([Buffer.from(`${piece.length.toString(16)}\r\n`), piece, Buffer.from("\r\n")]);
  let left = count;
  return () => {
    if (left < 0) return null;
    if (left-- === 0) return Buffer.from("0\r\n\r\n");
    return frame;
  };
}

/** One buffer, sent once. */
export function onePiece(buffer) {
  let given = false;
  return () => {
    if (given) return null;
    given = true;
    return buffer;
  };
}
