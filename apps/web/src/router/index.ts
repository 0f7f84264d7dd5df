export { BASEPATH, createAppRouter, opensSignedIn, routeTree, type AppRouter, type RouterContext } from './router';
