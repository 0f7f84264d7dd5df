export { newId } from './ids/ids';
export { LOCAL_ORIGIN, PERSIST_ORIGIN, PRESENCE_REMOTE_ORIGIN, REMOTE_ORIGIN } from './ids/origins';
