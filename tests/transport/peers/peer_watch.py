"""What the peers of the transport tests share."""
import os
import threading
import time


def exit_with_parent():
    """Ends the server when the test that started it is gone (killed before it could stop it)."""
    parent = os.getppid()

    def watch():
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()
